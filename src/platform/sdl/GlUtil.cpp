/*
 * Wraps the GL work the renderers share: building shader programs, setting uniforms by name,
 * refilling vertex buffers and choosing blend states. A program must be built and in use before
 * its uniforms are set, because the setters act on whichever program is current.
 */
#include "platform/sdl/GlUtil.h"

#include <glm/gtc/type_ptr.hpp>

namespace sd {
namespace {

// Returns 0 on failure with the driver's log in `why`. The version line has to be the first in the
// source, so `body` must not bring its own.
GLuint Compile(GLenum kind, std::string_view body, std::string* why) {
  const std::string src =
      std::string("#version 300 es\nprecision highp float;\nprecision highp int;\n") + std::string(body);
  GLuint s = glCreateShader(kind);
  const char* text = src.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {0};
    glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
    if (why) *why = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GlProgram::~GlProgram() {
  if (id_) glDeleteProgram(id_);
}

bool GlProgram::Build(std::string_view name, std::string_view vertex, std::string_view fragment, std::string* why) {
  std::string err;
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, &err);
  // Skipped when the vertex shader failed, so `err` keeps the first message.
  GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, &err) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (why) *why = std::string(name) + ": " + err;
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // The shaders stay attached, so GL only marks them here and frees them together with the
  // program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {0};
    glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
    if (why) *why = std::string(name) + ": link: " + log;
    glDeleteProgram(p);
    return false;
  }
  // The old program is replaced only after a good link; a failed rebuild leaves it and its cached
  // locations usable. Locations belong to one program, so they are cleared with it.
  if (id_) glDeleteProgram(id_);
  id_ = p;
  locations_.clear();
  return true;
}

GLint GlProgram::Location(const char* uniform) {
  auto it = locations_.find(uniform);
  if (it != locations_.end()) return it->second;
  const GLint loc = glGetUniformLocation(id_, uniform);
  // A missing uniform is cached as -1, which glUniform calls silently ignore.
  locations_.emplace(uniform, loc);
  return loc;
}

void GlProgram::Set(const char* u, const Mat4& m) { glUniformMatrix4fv(Location(u), 1, GL_FALSE, glm::value_ptr(m)); }

GlStreamBuffer::~GlStreamBuffer() {
  if (id_) glDeleteBuffers(1, &id_);
}

void GlStreamBuffer::Upload(const void* data, size_t bytes) {
  if (!id_) glGenBuffers(1, &id_);
  glBindBuffer(target_, id_);
  if (bytes > capacity_) {
    // Half as much again is reserved: 1000 bytes reserve 1500, so a later 1200 needs no growth.
    capacity_ = bytes + bytes / 2;
    glBufferData(target_, GLsizeiptr(capacity_), nullptr, GL_STREAM_DRAW);
  } else {
    glBufferData(target_, GLsizeiptr(capacity_), nullptr, GL_STREAM_DRAW);  // orphan
  }
  if (bytes) glBufferSubData(target_, 0, GLsizeiptr(bytes), data);
}

void SetBlend(GlBlend b) {
  switch (b) {
    case GlBlend::Opaque: glDisable(GL_BLEND); break;
    case GlBlend::Alpha:
      glEnable(GL_BLEND);
      // Alpha uses a source factor of one so an opaque target stays opaque: 0.5 over 1 gives 0.5 +
      // 1 * 0.5 = 1.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case GlBlend::Additive:
      glEnable(GL_BLEND);
      // Adds colour and leaves the target's alpha as it was.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      break;
  }
}

}  // namespace sd
