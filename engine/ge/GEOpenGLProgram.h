#pragma once
// Compiling and linking a vertex and fragment program on the thread that
// holds the OpenGL context. Both OpenGL drawers (effects and the interface)
// build their one program through here.

namespace GEOpenGLProgram {

/// Compiles both stages and links them. Answers the program name, or 0 when a
/// stage does not compile or the program does not link; the reason goes to the
/// debug log under inOwner. The stage objects are released either way.
unsigned int Build(const char* inOwner, const char* inVertexSource, const char* inFragmentSource);

}  // namespace GEOpenGLProgram
