// The base of every map region that a graph A* machine can walk (continents,
// path sub-sectors). It carries nothing but a virtual destructor; each
// machine instance reads its node class's neighbour list directly.
#pragma once

class AStarGraphableObjectBase {
 public:
  virtual ~AStarGraphableObjectBase() = default;
};
