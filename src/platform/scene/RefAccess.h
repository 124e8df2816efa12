#pragma once
// Internals of Ref for the template loader, which fills references in place
// once every object of a template exists. Not for game code.

#include "platform/scene/Ref.h"

namespace sd {

struct RefAccess {
  // The handle a reference holds, to be written later.
  template <class T>
  static Handle& Slot(Ref<T>& r) {
    return r.handle_;
  }
};

}  // namespace sd
