// What a menu scene's model leaves behind when its scene closes, so that the
// next scene can go on where it stopped (planets keep their places in their
// orbits from screen to screen), and the program-wide store that keeps it.
// Interface thread (the scenes load, draw and unload under the UI manager's
// lock); presentation only, never saved.
#pragma once

#include <memory>
#include <string>
#include <vector>

class KDUIB3DModel;

class KDUIB3DRecordData {
 public:
  virtual ~KDUIB3DRecordData() = default;
  /// Puts the recorded values back into inModel.
  virtual void Apply(KDUIB3DModel& inModel) const = 0;
};

/// The orbit angles of a model's animation (radians), all of them.
class KDUIB3DOrbitalData : public KDUIB3DRecordData {
 public:
  explicit KDUIB3DOrbitalData(std::vector<float> inValues) : mValues(std::move(inValues)) {}
  /// Copies the common part: a model with fewer orbits takes only its own,
  /// one with more keeps the rest; a model without animation takes nothing.
  void Apply(KDUIB3DModel& inModel) const override;
  const std::vector<float>& GetValues() const { return mValues; }

 private:
  std::vector<float> mValues;
};

/// Stores inData under inID, replacing (and deleting) what was there.
void KDUIB3DStoreRecordData(const std::string& inID, std::unique_ptr<KDUIB3DRecordData> inData);
/// The data stored under inID, or null.
const KDUIB3DRecordData* KDUIB3DFindRecordData(const std::string& inID);
/// Deletes every stored value (the UI manager's teardown).
void KDUIB3DClearRecordData();
