#pragma once
// Small helpers over OpenGL ES 3.0: programs, uniforms, streamed buffers.
// Every GL call in the desktop front end runs on the main thread with the
// window's context current.

#include <GLES3/gl3.h>

#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/math/Math.h"

namespace sd {

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  // Compiles and links; false with the driver's message in `why`. The
  // sources get the "#version 300 es" header and float precision.
  bool Build(std::string_view name, std::string_view vertex, std::string_view fragment, std::string* why);
  void Use() const { glUseProgram(id_); }
  // The GL buffer, and binding it.
  GLuint id() const { return id_; }

  // A uniform's location, looked up once.
  GLint Location(const char* uniform);
  // Sets a uniform of the program in use.
  void Set(const char* u, int v) { glUniform1i(Location(u), v); }
  void Set(const char* u, float v) { glUniform1f(Location(u), v); }
  void Set(const char* u, Vec2 v) { glUniform2f(Location(u), v.x, v.y); }
  void Set(const char* u, Vec3 v) { glUniform3f(Location(u), v.x, v.y, v.z); }
  void Set(const char* u, Vec4 v) { glUniform4f(Location(u), v.x, v.y, v.z, v.w); }
  void Set(const char* u, const Color& c) { glUniform4f(Location(u), c.r, c.g, c.b, c.a); }
  void Set(const char* u, const Mat4& m);

 private:
  GLuint id_ = 0;
  std::unordered_map<std::string, GLint> locations_;
};

// A buffer refilled every frame (orphaned before each upload so the driver
// never waits for the previous frame's draw).
class GlStreamBuffer {
 public:
  explicit GlStreamBuffer(GLenum target = GL_ARRAY_BUFFER) : target_(target) {}
  ~GlStreamBuffer();
  GlStreamBuffer(const GlStreamBuffer&) = delete;
  GlStreamBuffer& operator=(const GlStreamBuffer&) = delete;

  // Replaces the buffer's contents, growing it when needed.
  void Upload(const void* data, size_t bytes);
  GLuint id() const { return id_; }
  void Bind() const { glBindBuffer(target_, id_); }

 private:
  GLenum target_;
  GLuint id_ = 0;
  size_t capacity_ = 0;
};

// Straight alpha, premultiplied-free blend states by material kind.
enum class GlBlend { Opaque, Alpha, Additive };
void SetBlend(GlBlend b);

}  // namespace sd
