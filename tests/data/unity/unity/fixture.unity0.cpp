// A unity batch of three sources, for the unity-clashes test.
#include "tests/data/unity/clash_a.txt"
#include "tests/data/unity/clash_b.txt"
#include "tests/data/unity/clash_c.txt"
