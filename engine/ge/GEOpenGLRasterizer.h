// The real drawing back-end: an SDL2 window with an OpenGL 3.3 core context
// (24-bit depth, 8-bit stencil). The window is made on the interface thread;
// the context is made and kept current on the first thread that draws (the
// graphics thread), so the media managers stay data-only and media reach the
// device lazily there. No SDL or GL type shows here.
#pragma once

#include "engine/ge/GERasterizer.h"

/// Starts SDL's video and makes a test context on a hidden window: true when
/// a display answers and OpenGL 3.3 core can draw on it. False leaves SDL
/// stopped.
bool GEOpenGLStart();
/// Stops SDL's video (after every window and rasterizer is gone).
void GEOpenGLStop();
/// The OpenGL rasterizer, with one screen: the desktop SDL reports.
GERasterizer* GECreateOpenGLRasterizer();
