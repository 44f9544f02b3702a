// The area-effect templates: one per record of the area-effect table (23),
// held by gAEManager in record order and found by id (an id is its record's
// position), and the questions whether an area effect of a kind is active
// at a place for a player. Templates are filled once at start-up and kept
// until the program ends. Simulation thread for the queries.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"
#include "kadrel/calamities/KDAreaEffectTemplate.h"
#include "kadrel/calamities/KDZoneGatherer.h"

class FSBasicFile;
class KDPlayer;
class KDZoneBase;

class KDAEManager {
 public:
  /// With inInstall the manager reads the database's area-effect table.
  explicit KDAEManager(bool inInstall);
  virtual ~KDAEManager();
  KDAEManager(const KDAEManager&) = delete;
  KDAEManager& operator=(const KDAEManager&) = delete;

  /// Reads the table: the first record that cannot be read ends it and its
  /// error is returned; the records before it are kept.
  ESResult LoadTemplates(FSBasicFile& inFile);
  void Release() { mTemplates.clear(); }
  /// The template of the id; null for an empty entry and an id outside the table.
  const KDAreaEffectTemplate* GetTemplate(int64_t inID) const;
  size_t GetCount() const { return mTemplates.size(); }
  /// The templates' two hooks, which do nothing.
  void CallTemplateSlot1(int64_t inID) const { (void)GetTemplate(inID); }
  void CallTemplateSlot2(int64_t inID) const { (void)GetTemplate(inID); }
  /// Adds a template at its id's position (tests and data built in code).
  void SetTemplate(const KDAreaEffectTemplate& inTemplate);

  /// Whether a zone of the template kind (0 any) covers the point for the
  /// player. Mode 0 asks for a protection the zone's owner gives the player;
  /// mode 1 for any zone that acts on the player's units.
  bool IsAreaEffectActiveAt(int32_t inTemplateKind, float inX, float inY, int32_t inPlayerIndex, int32_t inMode,
                            const std::vector<KDZoneBase*>* inExcluded) const;
  bool IsProtectedAtTile(int32_t inTemplateKind, int32_t inTileX, int32_t inTileY, int32_t inPlayerIndex) const;
  bool IsAreaEffectActiveAtTile(int32_t inTemplateKind, int32_t inTileX, int32_t inTileY, int32_t inPlayerIndex) const;

 private:
  std::vector<std::unique_ptr<KDAreaEffectTemplate>> mTemplates;  ///< null: an empty entry
  bool mInstalled;
};

extern KDAEManager gAEManager;

/// The area-effect layer of the zone searches.
class KDZFOAreaEffectZoneGatherer : public KDZFOZoneGathererBase {};

/// Accepts an area-effect zone of a kind whose shape holds the point and
/// that acts for the player in the mode (0 protection, 1 any effect).
class KDZFOAreaEffectIsActiveAreaEffectOfTypeAtPointZoneGatherer : public KDZFOAreaEffectZoneGatherer {
 public:
  KDZFOAreaEffectIsActiveAreaEffectOfTypeAtPointZoneGatherer(int32_t inTemplateKind, float inX, float inY,
                                                             const std::vector<KDZoneBase*>* inExcluded,
                                                             const KDPlayer* inPlayer, uint8_t inMode)
      : mTemplateKind(inTemplateKind), mX(inX), mY(inY), mExcluded(inExcluded), mPlayer(inPlayer), mMode(inMode) {}
  bool Accept(KDZoneBase* inZone) override;

  int32_t mTemplateKind;
  float mX, mY;
  const std::vector<KDZoneBase*>* mExcluded;
  const KDPlayer* mPlayer;
  uint8_t mMode;
};
