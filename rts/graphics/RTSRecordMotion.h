// The motion a unit or tree record shows on top of its placement: trees
// growing, shaking, falling, swaying, standing up and rising, each tree's
// own size, and a unit's fade-in. Applied by the record fillers after a
// record's transformation is set. Graphics thread only.
#pragma once

struct RTSUnitParameters;

/// inApplyTilt clear keeps trees upright (fog-of-war images).
void RTSApplyRecordMotion(RTSUnitParameters& ioRecord, bool inApplyTilt);
