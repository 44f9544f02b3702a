// The controller factory of the attack subgroups: the controller of a unit
// by kind number (0 to 16; any other number makes the base controller).
// The kind number comes from KDCPAttackGroup::GetControllerKind for a new
// unit and from the saved record when loading.
#pragma once

#include <cstdint>

class KDComplexUnit;
class KDCPAttackSubGroup;
class KDCPAttackSubGroupUnit;

/// A new controller of the kind for the unit (with its weights drawn), or
/// with a null unit the empty controller a saved record is read into.
/// One reference, the caller's.
KDCPAttackSubGroupUnit* KDCPCreateSubGroupUnitController(int32_t inKind, KDCPAttackSubGroup* inSubGroup,
                                                         KDComplexUnit* inUnit);
