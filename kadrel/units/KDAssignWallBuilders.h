// How citizens are put to work on placed building sites: one builder sent
// to one site, and a wall's placed pieces shared out among a group's
// builders. Simulation thread only, under the world lock.
#pragma once

#include <vector>

class KDActiveGroup;
class KDComplexUnit;
class KDPlayer;
class KDUnit;

/// The builder takes the site as its next work: stopped (the work it was
/// doing kept for later) and sent to build it at once, unless inQueue asks
/// it to add the site behind its orders; a gathering builder is always
/// stopped, so that it does not carry on gathering first.
void KDSendBuilderToSite(KDPlayer& ioOwner, KDComplexUnit& ioBuilder, KDComplexUnit& ioSite, bool inQueue);
/// The wall's pieces in turn to the group's members: member i % n takes
/// piece i, its first piece at once and the others behind it, so that every
/// builder works its share in wall order. Nothing for an empty group.
void KDAssignWallBuilders(KDActiveGroup& ioGroup, const std::vector<KDUnit*>& inSegments);
