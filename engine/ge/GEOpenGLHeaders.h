// The OpenGL 3.3 declarations the back-end's drawing files use, with the
// extension entry points declared (Mesa and the usual drivers export them).
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <SDL2/SDL_opengl.h>
#include <SDL2/SDL_opengl_glext.h>
