// The SDL side of input, the pointer and the window's small services, kept
// apart from the drawing back-end. No SDL type leaves engine/ge.
#pragma once

#include <cstdint>

union SDL_Event;
class GEPointerDevice;
class GEInterfacePainter;

/// Turns an SDL keyboard, text, editing, motion, button or wheel event into
/// an engine input event on the queue; others are ignored.
void GEOpenGLQueueInput(const SDL_Event& inEvent);
/// Remembers the window the game's events come from.
void GEOpenGLNoteWindow(uint32_t inWindowID);
/// The pointer device of the SDL back-end.
GEPointerDevice* GEOpenGLPointerDevice();
/// The flat painter of the OpenGL back-end (draws with the context current
/// on the calling thread).
GEInterfacePainter* GEOpenGLInterfacePainter();
