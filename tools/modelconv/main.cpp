// The model converter: a Wavefront OBJ file into the engine's ".gem" model.
//   orvane_modelconv <input.obj> <output.gem>
#include <iostream>

#include "engine/fs/FSFile.h"
#include "tools/modelconv/ObjModel.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: orvane_modelconv <input.obj> <output.gem>\n";
    return 2;
  }
  auto* theModel = new GEModel();
  std::string theError;
  int theExit = 0;
  if (!ReadObjModel(argv[1], *theModel, theError)) {
    std::cerr << "orvane_modelconv: " << theError << "\n";
    theExit = 1;
  } else {
    // Written through a temporary file that replaces the target whole.
    FSFile theFile(argv[2]);
    if (theFile.Open(kfsOpenWrite) != keseOK || theModel->Save(theFile) != keseOK || theFile.Close() != keseOK) {
      std::cerr << "orvane_modelconv: cannot write " << argv[2] << "\n";
      theExit = 1;
    }
  }
  theModel->Dereference();
  return theExit;
}
