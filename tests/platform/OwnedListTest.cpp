#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/scene/OwnedList.h"

using namespace sd;

namespace {

// Records when it is deleted.
struct Item {
  Item(int i, std::vector<std::string>* l) : id(i), log(l) {}
  int id;
  std::vector<std::string>* log;
  ~Item() { log->push_back("del " + std::to_string(id)); }
};

template <class List>
std::string Order(const List& l) {
  std::string s;
  for (const auto& p : l) s += p ? std::to_string(p->id) + "," : "_,";
  return s;
}

// The same operations on an OwnedList and on a std::vector of unique_ptrs
// leave the same order and delete the same items at the same steps.
TEST(OwnedListTest, ActsAsAVectorOfOwningPointers) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> logA, logB;
    {
      OwnedList<Item> a;
      std::vector<std::unique_ptr<Item>> b;
      int next = 0;
      for (int step = 0; step < 200; ++step) {
        const int op = static_cast<int>(rng() % 5);
        if (op <= 1 || b.empty()) {
          a.push_back(std::make_unique<Item>(next, &logA));
          b.push_back(std::make_unique<Item>(next, &logB));
          ++next;
        } else if (op == 2) {
          const size_t at = rng() % b.size();
          a.erase(a.begin() + at);
          b.erase(b.begin() + static_cast<long>(at));
        } else if (op == 3) {
          const size_t at = rng() % (b.size() + 1);
          a.insert(a.begin() + at, std::make_unique<Item>(next, &logA));
          b.insert(b.begin() + static_cast<long>(at), std::make_unique<Item>(next, &logB));
          ++next;
        } else if (rng() % 8 == 0) {
          a.clear();
          b.clear();
        } else {
          a.reserve(b.size() + rng() % 4);
        }
        ASSERT_EQ(Order(a), Order(b));
        ASSERT_EQ(a.size(), b.size());
        ASSERT_EQ(logA, logB);
      }
      // Moving the list keeps its items and leaves the source empty.
      OwnedList<Item> moved(std::move(a));
      EXPECT_TRUE(a.empty());
      EXPECT_EQ(Order(moved), Order(b));
    }
    EXPECT_EQ(logA.size(), logB.size());  // everything deleted once at the end
  }
}

}  // namespace
