// Reading an effect definition tree from an ".edf" file: one reader for all
// 29 versions, driven by the version's item list (RTSEffectLayout), with the
// conversions of the old versions' bytes.
#include <vector>

#include "engine/fs/FSFile.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectLayout.h"
#include "rts/graphics/RTSEffectManager.h"

// Turns the bytes of one effect file into a tree of nodes, guided by the item list of the file's
// version. RTSEffect::Load checks the magic and version, then calls ReadNode for the root;
// ReadNode and ReadChildren call each other for the levels below, with the file position and the
// node counter shared by the whole tree. Items go to the node one by one, and FinishNode then
// settles what depends on several of them. A child is linked to its parent only after its own read
// succeeded, so a failure drops one unlinked subtree at each level on the way up.
class RTSEffectReader {
 public:
  RTSEffectReader(FSBasicFile& inFile, uint32_t inVersion)
      : mFile(inFile), mVersion(inVersion), mLayout(RTSGetEffectLayout(inVersion)) {}

  int ReadNode(RTSEffect& ioNode, uint32_t inDepth);

 private:
  /// The bytes of versions 0 to 2 that decide the orientation mode.
  struct OrientationBytes {
    // These bytes are only collected while items are read, because their meaning depends on
    // mEmitter; FinishNode decides once the item list is done.
    uint8_t mRandomDirection = 0;
    uint8_t mAim = 0;
    uint8_t mFollowOrientation = 0;
  };

  void ApplyItem(RTSEffect& ioNode, const RTSEffectLayoutItem& inItem, const RTSEffectRawValue& inValue,
                 OrientationBytes& ioBytes) const;
  int ReadChildren(RTSEffect& ioNode, uint32_t inDepth);
  void FinishNode(RTSEffect& ioNode, const OrientationBytes& inBytes, bool inRead) const;
  static RTSEffect* NewChild();
  static void DropChild(RTSEffect* inChild);

  FSBasicFile& mFile;
  uint32_t mVersion;
  const std::vector<RTSEffectLayoutItem>& mLayout;
  // Next node number; it runs on through the whole tree and is not reset per level.
  int32_t mCounter = 0;
};

void RTSEffectReader::ApplyItem(RTSEffect& ioNode, const RTSEffectLayoutItem& inItem,
                                const RTSEffectRawValue& inValue, OrientationBytes& ioBytes) const {
  // The old one-byte settings count as set for any nonzero value and are then mapped to the mode
  // numbers below, for instance a facing byte of 1 to mode 2.
  const bool theSet = inValue.mWords[0] != 0;
  switch (inItem.mRole) {
    case RTSEffectItemRole::kField: RTSApplyEffectItem(ioNode, inItem, inValue); break;
    case RTSEffectItemRole::kFacingByte: ioNode.mFacing = theSet ? 2 : 0; break;
    case RTSEffectItemRole::kBlendFlag: ioNode.mBlendMode = theSet ? 1 : 0; break;
    case RTSEffectItemRole::kDecalByte: ioNode.mDecalMode = theSet ? 2 : 0; break;
    case RTSEffectItemRole::kRandomDirection: ioBytes.mRandomDirection = theSet; break;
    case RTSEffectItemRole::kAimFlag: ioBytes.mAim = theSet; break;
    case RTSEffectItemRole::kFollowOrientation: ioBytes.mFollowOrientation = theSet; break;
    case RTSEffectItemRole::kIgnored: break;
  }
}

RTSEffect* RTSEffectReader::NewChild() {
  // A child made by the manager is already in the cache, so a child that fails has to leave
  // through DropChild, which removes its entry too.
  RTSEffectManager* theManager = RTSEffectManager::GetInstance();
  return theManager != nullptr ? theManager->CreateChildEffect() : new RTSEffect();
}

void RTSEffectReader::DropChild(RTSEffect* inChild) {
  if (RTSEffectManager* theManager = RTSEffectManager::GetInstance()) {
    theManager->DiscardTree(inChild);
    return;
  }
  // Without a cache the child's subtree belongs to its links alone.
  inChild->RemoveAllChildren();
  inChild->Dereference();
}

int RTSEffectReader::ReadChildren(RTSEffect& ioNode, uint32_t inDepth) {
  uint32_t theCount = 0;
  ESResult theResult = mFile.Read(theCount);
  if (theResult != keseOK) return theResult;
  for (uint32_t i = 0; i < theCount; ++i) {
    // Nesting past the limit is damage, refused before a child is made.
    if (inDepth + 1 > kRTSEffectMaxDepth) return kRTSResultMalformed;
    RTSEffect* theChild = NewChild();
    theChild->mFileName = ioNode.mFileName;
    const int theChildResult = ReadNode(*theChild, inDepth + 1);
    // The child's subtree has been read by now, so a flag set deep down has already risen to the
    // child and climbs one more level here. Items that the layout lists after the children are not
    // yet in ioNode when its mFollowsUnit is tested.
    if (mVersion <= 11) {
      if (ioNode.mFollowsUnit != 0) {
        theChild->mAlwaysUpdate = 1;
      } else if (theChild->mAlwaysUpdate != 0) {
        ioNode.mAlwaysUpdate = 1;
      }
    }
    if (theChildResult != kRTSResultOK) {
      DropChild(theChild);
      return theChildResult;
    }
    // Linking waits for a successful read: DropChild above may then discard the child without
    // touching ioNode.
    theChild->SetParent(&ioNode);
    theChild->UpdateFollowsUnitInTree();
    ioNode.mChildren.push_back(theChild);
    // Without a cache the link holds the child alone.
    if (RTSEffectManager::GetInstance() == nullptr) theChild->Dereference();
  }
  return kRTSResultOK;
}

void RTSEffectReader::FinishNode(RTSEffect& ioNode, const OrientationBytes& inBytes, bool inRead) const {
  if (mVersion <= 3 && inRead) {
    // The plane placeholder of the first versions is no model at all.
    const bool theHasModel = !ioNode.mModelName.IsEmpty() && ioNode.mModelName != UWideString("Default_Plane");
    ioNode.mHasModel = theHasModel ? 1 : 0;
    if (!theHasModel) ioNode.mModelName = UWideString();
  }
  if (mVersion <= 2) {
    // For an emitter, aiming wins over following: with both bytes set the mode is 2, with
    // following alone it is 1. Other nodes get mode 0, and the random direction byte becomes a
    // full spread of 1.
    if (ioNode.mEmitter != 0) {
      ioNode.mOrientationMode = inBytes.mAim != 0 ? 2 : (inBytes.mFollowOrientation != 0 ? 1 : 0);
    } else {
      ioNode.mOrientationMode = 0;
      if (inBytes.mRandomDirection != 0) ioNode.mDirectionSpread = 1.0f;
    }
  }
  // A budget this large is no budget at all.
  if (ioNode.mInstanceBudget > 20000) ioNode.mInstanceBudget = 0;
  ioNode.mConstantOrientation = ioNode.mOrientation.IsZero() ? 1 : 0;
}

int RTSEffectReader::ReadNode(RTSEffect& ioNode, uint32_t inDepth) {
  // Numbers are given on entry, so a parent comes before its children: the root is 0, its first
  // child 1, and that child's own first child 2.
  ioNode.mIndex = mCounter++;
  if (mVersion <= 20) ioNode.mTileDecal = 0;
  OrientationBytes theBytes;
  int theResult = kRTSResultOK;
  uint8_t theShortGroup = 0;
  for (const RTSEffectLayoutItem& theItem : mLayout) {
    if (theItem.mKind == RTSEffectItemKind::kChildren) {
      // Children are read where the layout places them; the parent's remaining items follow after
      // the last child in the file.
      theResult = ReadChildren(ioNode, inDepth);
      if (theResult != kRTSResultOK) break;
      continue;
    }
    // Once one item of a group came up short, the rest of that group is skipped without reading.
    // Group 0 means no group, so such items are judged singly.
    if (theItem.mGroup != 0 && theItem.mGroup == theShortGroup) continue;
    RTSEffectRawValue theValue;
    bool theShort = false;
    const ESResult theRead = RTSReadEffectItem(mFile, theItem, theValue, theShort);
    if (theRead != keseOK) {
      theResult = static_cast<int>(theRead);
      break;
    }
    if (theShort) {
      theShortGroup = theItem.mGroup;
      continue;
    }
    ApplyItem(ioNode, theItem, theValue, theBytes);
  }
  // This runs after a failed read too; the flag only keeps the model name from being judged when
  // it may not have been read.
  FinishNode(ioNode, theBytes, theResult == kRTSResultOK);
  return theResult;
}

namespace {
/// The base name of a path: without its folders and its extension.
UWideString BaseName(const UWideString& inPath) {
  std::string thePath = inPath.ToUTF8();
  // The folders go first, so that a dot in a folder name is not taken for the extension:
  // "a.b\fire" gives "fire", and "x\fire.big.edf" gives "fire.big".
  const size_t theSlash = thePath.find_last_of("\\/");
  if (theSlash != std::string::npos) thePath.erase(0, theSlash + 1);
  const size_t theDot = thePath.rfind('.');
  if (theDot != std::string::npos) thePath.erase(theDot);
  return UWideString(thePath);
}
}  // namespace

int RTSEffect::Load(FSBasicFile& inFile, const UWideString& inPath) {
  SetDefaults();
  int theResult = kRTSResultOK;
  uint32_t theMagic = 0;
  if (inFile.Read(theMagic) != keseOK || theMagic != kRTSEffectMagic) {
    theResult = kRTSResultMalformed;
  } else {
    mFileName = BaseName(inPath);
    uint32_t theVersion = 0;
    const ESResult theRead = inFile.Read(theVersion);
    // The version is recorded before it is checked, so a refused file still shows its number in
    // mVersion.
    mVersion = static_cast<int32_t>(theVersion);
    if (theRead != keseOK) {
      theResult = static_cast<int>(theRead);
    } else if (theVersion > static_cast<uint32_t>(kRTSEffectLastVersion)) {
      theResult = kRTSResultMalformed;
    } else {
      RTSEffectReader theReader(inFile, theVersion);
      theResult = theReader.ReadNode(*this, 0);
      if (theResult == kRTSResultOK && theVersion < 12) {
        // Long or endless effects of the old versions start out of view.
        ComputeDuration();
        // As unsigned, −1 becomes 4294967295 and passes the test; exactly 6000 does not.
        const bool theLong = static_cast<uint32_t>(mDuration) > 6000;  // endless (−1) too
        std::vector<RTSEffect*> theVisited;
        SetFlagRecursive(krtsefStartOutOfView, theLong, theVisited);
      }
    }
  }
  // Every outcome ends here, so a node that failed to load is finished like any other.
  FinishLoad();
  return theResult;
}

int RTSEffect::Load(FSFile& inFile) {
  int theResult = kRTSResultOK;
  bool theOpened = false;
  // A file the caller has opened is read from its current position and left open; only one opened
  // here is closed again.
  if (inFile.GetIsOpen()) {
    if (inFile.GetOpenMode() != kfsOpenRead) theResult = kRTSResultMalformed;
  } else {
    theResult = static_cast<int>(inFile.Open(kfsOpenRead));
    theOpened = theResult == kRTSResultOK;
  }
  if (theResult != kRTSResultOK) {
    SetDefaults();
    FinishLoad();
    return theResult;
  }
  theResult = Load(static_cast<FSBasicFile&>(inFile), UWideString(inFile.GetFile()));
  if (theOpened) {
    const ESResult theClose = inFile.Close();
    // A failed close is reported only when the read went well, so the first error is the one
    // returned.
    if (theResult == kRTSResultOK) theResult = static_cast<int>(theClose);
  }
  return theResult;
}
