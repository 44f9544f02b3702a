// Turns a vertex and a fragment source into one linked program, with Build handing each source to
// CompileStage and linking the results. Failures come back as 0 after a log line, with the GL
// objects made so far deleted. The define has to precede the SDL header, which declares the GL
// functions only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include "engine/ge/GEOpenGLProgram.h"

#include <SDL2/SDL_opengl.h>

#include "engine/es/ESDebugOut.h"

namespace {

GLuint CompileStage(const char* inOwner, GLenum inKind, const char* inSource) {
  const GLuint theShader = glCreateShader(inKind);
  glShaderSource(theShader, 1, &inSource, nullptr);
  glCompileShader(theShader);
  GLint theDone = 0;
  glGetShaderiv(theShader, GL_COMPILE_STATUS, &theDone);
  // The log is cut to fit 512 bytes with its closing zero.
  if (theDone == 0) {
    char theLog[512] = {};
    glGetShaderInfoLog(theShader, sizeof(theLog), nullptr, theLog);
    ESDebugOut("%s: a program stage does not compile: %s\n", inOwner, theLog);
    glDeleteShader(theShader);
    return 0;
  }
  return theShader;
}

}  // namespace

unsigned int GEOpenGLProgram::Build(const char* inOwner, const char* inVertexSource,
                                    const char* inFragmentSource) {
  const GLuint theVertex = CompileStage(inOwner, GL_VERTEX_SHADER, inVertexSource);
  // Compiled even if the vertex stage failed, so one run logs the errors of both.
  const GLuint theFragment = CompileStage(inOwner, GL_FRAGMENT_SHADER, inFragmentSource);
  if (theVertex == 0 || theFragment == 0) {
    if (theVertex != 0) glDeleteShader(theVertex);
    if (theFragment != 0) glDeleteShader(theFragment);
    return 0;
  }
  GLuint theProgram = glCreateProgram();
  glAttachShader(theProgram, theVertex);
  glAttachShader(theProgram, theFragment);
  glLinkProgram(theProgram);
  // Attached stages are merely marked here; GL frees them along with the program.
  glDeleteShader(theVertex);
  glDeleteShader(theFragment);
  GLint theLinked = 0;
  glGetProgramiv(theProgram, GL_LINK_STATUS, &theLinked);
  if (theLinked == 0) {
    ESDebugOut("%s: the program does not link\n", inOwner);
    glDeleteProgram(theProgram);
    theProgram = 0;
  }
  return theProgram;
}
