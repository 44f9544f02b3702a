// The data archive and the search paths through which every file look-up of
// the game goes.
#pragma once

#include "engine/es/ESResult.h"

class FSArchive;

/// Makes gDataArchive ("data\data.kda" under the start-up folder) and opens
/// it. A missing archive is not an error: the game then reads the loose
/// files of "data\" alone (keseFileNotFound is returned for the log).
ESResult KDOpenDataArchive();
/// Replaces gDataPath with: the data archive (when it is open), then the
/// folder "data\" of the start-up folder.
void KDSetDataSearchPath();
/// Builds the sound manager's path: inArchive (a campaign's, kept as
/// gExtraArchive and added to gDataPath) or none, then the data archive and
/// the sound folders in the preferred quality order.
void KDSetSoundSearchPath(FSArchive* inArchive);
/// Lets gDataPath go (end of the program).
void KDReleaseDataPath();
/// Lets gExtraArchive and gDataArchive go.
void KDReleaseDataArchives();
