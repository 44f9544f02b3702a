// An effect instance that plays on the interface instead of in the world:
// on a model of a three-dimensional menu scene (following one of its
// attachment points) or on a control of a form (at the control's place as a
// point of the menu scene), or free at a point. Made by the start operations
// of an interface effect manager (the interface manager's or a menu scene's
// KDFXManager), which own it from then on. Each instance holds one use of
// its definition's media from construction until ReleaseResources.
//
// Interface thread and the frame, under the owning manager's section.
// Presentation only: never saved, never checksummed.
#pragma once

#include <cstdint>

#include "rts/graphics/RTSEffectInstance.h"

class KDFXEffectCreator;
class KDFXManager;
class UIControl;

class KDUIEffectInstance : public RTSEffectInstance {
 public:
  /// Starts inDefinition as instance inEffectNumber of inManager at
  /// inPoint, moving at inVelocity, then places it where its model's
  /// attachment point inAttachIndex or its control puts it.
  KDUIEffectInstance(KDFXManager* inManager, int32_t inEffectNumber, RTSEffect* inDefinition, const GE3DPoint& inPoint,
                     const GEVector& inVelocity, KDFXEffectCreator* inModel, UIControl* inControl, float inScale,
                     float inTimeScale, int32_t inAttachIndex);
  ~KDUIEffectInstance() override;

  bool IsVisibleToLocalPlayer() const override { return true; }
  /// Gives back the media use taken at construction, then the base's.
  void ReleaseResources() override;
  /// The child starts in the same manager under this instance's number,
  /// with its model, control and attachment index.
  void SpawnChild(uint32_t inChild, float inScale, const GEVector& inVelocity) override;
  /// The camera of the screen the interface draws on (its manager's).
  const RTSEffectCamera& GetViewport() const override;
  /// inWhich 0 with a model: the model's attachment point; else with a
  /// control: (x − window width ÷ 2, 0, screen height ÷ 2 − y) of the
  /// control; else the current base position. Always true.
  bool GetAttachmentPoint(int inWhich, GE3DPoint& outPoint) const override;

  KDFXManager* GetFXManager() const { return mUIManager; }
  KDFXEffectCreator* GetModel3D() const { return mModel; }
  UIControl* GetControl() const { return mControl; }
  int32_t GetAttachIndex() const { return mAttachIndex; }

 private:
  KDFXManager* mUIManager = nullptr;   ///< not counted: it owns the instance
  KDFXEffectCreator* mModel = nullptr;  ///< not counted; the scene removes its effects before its models
  UIControl* mControl = nullptr;        ///< not counted; the manager removes a form's effects before it closes
  int32_t mAttachIndex = 0;
  /// The definition whose media this instance holds (one use).
  RTSEffect* mMediaDefinition = nullptr;
};
