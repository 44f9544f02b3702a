// The program's global objects and shared constant texts. Objects with a
// fixed address are built before the entry function runs; the pointers are
// null until start-up makes their objects and are cleared again by the
// shutdown callbacks that delete them.
#pragma once

#include <cstdint>
#include <string>

#include "engine/u/UWideString.h"
#include "kadrel/database/KDColor.h"

class FSArchive;
class FSPath;
class GEModelManager;
class GERasterizer;
class GETextureManager;
class GEWindow;
class RTSEffectManager;
class RTSSoundManager;
class RTSUnitManager;
class SEConductor;
class SESoundManager;
class TMTimer;
class UIManager;
class UResourceFile;

// ---- Constant texts -------------------------------------------------------
inline constexpr const char* kkdRenderVariableGraphicsQuality = "varGfxQuality";
inline constexpr const char* kkdRenderVariableHardwareVS = "varHardwareVS";
inline constexpr float kkdRenderConstantA = 0.6f;
inline constexpr float kkdRenderConstantB = 0.0013333333f;
/// Names of the graphics-card classes, lowest first.
inline constexpr const char* kkdGraphicsCardClassNames[] = {"Low-end", "GeForce256/GeForce2", "GeForce3",
                                                            "GeForce4", "High-end"};
inline constexpr const char* kkdProgramFileName = "Orvane_Lathmoor.exe";
inline constexpr const char* kkdSavedGameExtension = ".kds";
inline constexpr const char* kkdRecordedGameExtension = ".kdr";
inline constexpr const char* kkdScenarioExtension = ".scn";
inline constexpr const char* kkdArchiveExtension = ".kda";
inline constexpr const char* kkdCampaignArchiveExtension = ".kda";
/// Campaign identifiers: each campaign's own and its menu scene's.
inline constexpr const char* kkdCampaignIdentifiers[] = {"CustomCampaign", "3DUI_NOTmain", "Stormcrest",
                                                         "3DUI_Maldrec",   "Tessu",        "3DUI_TESSU",
                                                         "Grevane",        "3DUI_Grevane", "3DUI_NOTmain"};
inline constexpr const char* kkdOneVersusOneRoomPrefix = "kdn1ve1s_";
/// Names of the game's threads.
inline constexpr const char* kkdThreadNamePhysics = "Physics";
inline constexpr const char* kkdThreadNameGraphics = "Graphics";
inline constexpr const char* kkdThreadNameDataPreLoading = "DataPreLd";
inline constexpr const char* kkdThreadNameScenarioEditor = "ScenEdit";
inline constexpr const char* kkdThreadNameUserInterface = "UserIntfc";
inline constexpr const char* kkdThreadNameCommSend = "CommSend";
inline constexpr const char* kkdThreadNameCommReceive = "CommRecv";
inline constexpr const char* kkdThreadNameCommMain = "CommMain";
inline constexpr const char* kkdThreadNameCommLagLoss = "CommLagLoss";
inline constexpr const char* kkdThreadNameCommRecordPlay = "CommRecPlay";
inline constexpr const char* kkdThreadNameSoundScavenger = "SoundScavngr";
inline constexpr const char* kkdThreadNameCDAudio = "CDAudio";
/// The user whose campaign progress is kept when no player is named.
inline constexpr const char* kkdDefaultUserName = "default";
inline constexpr const char* kkdChatTeamPrefix = "/t";
inline constexpr const char* kkdChatTextPrefix = "Text-";
/// Shared folder and file names.
inline constexpr const char* kkdEnvironmentsFolder = "environments\\";
inline constexpr const char* kkdEnvironmentExtension = ".env";
inline constexpr const char* kkdDefaultCivilizationName = "default";
inline constexpr const char* kkdCivilizationExtension = ".civ";
inline constexpr const char* kkdCivilizationsFolder = "Civilizations";
inline constexpr const char* kkdDefaultFolder = "Default";
inline constexpr const char* kkdUsersFolder = "Users";
inline constexpr const char* kkdGlobalFolder = "Global";
inline constexpr const char* kkdTechFolder = "Tech";
inline constexpr const char* kkdDataFolder = "data\\";
inline constexpr const char* kkdDataArchiveName = "data";
inline constexpr const char* kkdSoundsFolder = "Sounds\\";
inline constexpr const char* kkdHighQualityFolder = "High\\";
inline constexpr const char* kkdLowQualityFolder = "Low\\";

/// The colour constants of the interface.
inline constexpr KDColor kkdInterfaceColors[] = {{1.0f, 1.0f, 1.0f}, {0.679f, 0.726f, 0.8f}, {0.273f, 0.343f, 0.457f}};

/// The 3-D view rectangle in pixels (left, top, right, bottom).
struct KDViewRectangle {
  int32_t mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
};

// ---- Objects built before the entry function -------------------------------
extern const UWideString gEmptyWideString;
extern KDViewRectangle g3DViewport;
/// A web page the online service asks to open once the program has ended.
extern UWideString gOpenAfterExit;
/// The folder the program started from (the executable's), a host path
/// ending in '/'; set first thing by the entry.
extern std::string gStartupDirectory;
/// The machine's physical memory, bytes; read by the entry (0 until then,
/// or when the system does not tell).
extern uint64_t gPhysicalMemoryBytes;

// ---- Objects made by start-up ----------------------------------------------
extern UResourceFile* gResource;    ///< "Language.dll"
extern UResourceFile* gDBResource;  ///< "Language2.dll"
extern GEWindow* gMainWindow;
extern GERasterizer* gRasterizer;
/// The interface manager: its critical section guards the forms (the
/// graphics thread takes it for each frame's copies).
extern UIManager* gUIManager;
extern FSPath* gDataPath;
extern FSArchive* gDataArchive;
extern FSArchive* gExtraArchive;
// The engine's media managers and the sound and music services: their
// headers define them (the database's media reach them there), start-up makes
// them and the shutdown callbacks delete them.
extern GETextureManager* gTextureManager;
extern GEModelManager* gModelManager;
extern RTSUnitManager* gUnitDescriptorManager;
extern RTSEffectManager* gEffectClassManager;
extern RTSSoundManager* gSoundDefinitionManager;  ///< the ".sdf" definitions
extern SEConductor* gConductor;
extern SESoundManager* gSoundManager;
/// The pacing timer handed to the simulation.
extern TMTimer* sTimer;

/// The text of string inID of gResource, "" when there is none.
UWideString KDGetString(uint32_t inID);
/// Reads again the media every game shares (the render layers' unit
/// overlays, caustic frames and ground grain) before a game is loaded from
/// the menus. Nothing without a texture manager.
void KDLoadSharedMedia();
