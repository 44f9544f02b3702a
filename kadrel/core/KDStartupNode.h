// Start-up nodes: numbered pieces of start-up work with the ids of the nodes
// that must run first. A node runs once, whoever asks first.
#pragma once

#include <cstdint>
#include <vector>

class FSFileSpec;
class KDStartupManager;
class KDStartupNode;

/// A node's work: true for success.
using KDStartupNodeFunction = bool (*)(KDStartupNode* inNode);

class KDStartupNode {
 public:
  KDStartupNode(uint32_t inID, std::vector<uint32_t> inDependencies, KDStartupNodeFunction inFunction)
      : mDependencies(std::move(inDependencies)), mFunction(inFunction), mID(inID) {}
  virtual ~KDStartupNode() = default;
  KDStartupNode(const KDStartupNode&) = delete;
  KDStartupNode& operator=(const KDStartupNode&) = delete;

  /// Empties the dependencies, clears the function, the id and the flag.
  virtual void Reset();
  /// Runs the node once: false at once when it has started before. Its
  /// dependencies run first (a failed or unknown one does not stop it);
  /// then its function, whose result is returned (true without function).
  virtual bool Execute();

  uint32_t GetID() const { return mID; }
  const std::vector<uint32_t>& GetDependencies() const { return mDependencies; }
  KDStartupNodeFunction GetFunction() const { return mFunction; }
  bool GetExecuted() const { return mExecuted; }

 private:
  friend class KDStartupManager;
  std::vector<uint32_t> mDependencies;
  KDStartupNodeFunction mFunction;
  uint32_t mID;
  /// Set when the node starts to run, so that a dependency cycle ends at the
  /// first node met twice.
  bool mExecuted = false;
  /// The manager whose queue holds the node (set by QueueNode).
  KDStartupManager* mManager = nullptr;
};

/// A node that reads one database table from its file.
class KDDatabaseTableNode : public KDStartupNode {
 public:
  /// Takes ownership of inTableFile (may be null).
  KDDatabaseTableNode(uint32_t inID, std::vector<uint32_t> inDependencies, KDStartupNodeFunction inFunction,
                      FSFileSpec* inTableFile);
  ~KDDatabaseTableNode() override;

  /// Deletes the table file and the extra files, then the base's Reset.
  void Reset() override;

  FSFileSpec* GetTableFile() const { return mTableFile; }
  /// Adds a further file the reader needs (the events table's effects file);
  /// the node owns it.
  void AddExtraFile(FSFileSpec* inFile);
  /// Null when none was added.
  const std::vector<FSFileSpec*>* GetExtraFiles() const { return mExtraFiles; }

 private:
  void ReleaseFiles();
  FSFileSpec* mTableFile;
  std::vector<FSFileSpec*>* mExtraFiles = nullptr;  ///< made on first use
};

/// The diagnostic name of a node id ("DBWorld"), "Unknown" for ids without one.
const char* KDGetStartupNodeName(uint32_t inID);
