// The game's executable: brings the engine services up and down.
#include <cstdio>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESVerify.h"

int main(int, char**) {
  ESDebugOut("orvane: engine services started\n");
  return 0;
}
