// The machine's network adapters as the settings list them: the names of the
// interfaces that carry an IPv4 address, each once, in the system's order.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> NEGetAdapterNames();
