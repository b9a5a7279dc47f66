#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace editor {

/// One value of one file changed: the value at `pointer` in `file` (under the asset folder)
/// went from `before` (nothing: the key was absent) to `after`, each as JSON text.
struct FileChange {
    std::string file;
    std::string pointer;
    std::optional<std::string> before;
    std::string after;
};

/// What the history writes its changes into: the editor's open documents.
class ChangeSink {
public:
    virtual ~ChangeSink() = default;
    /// Sets (or, with nothing, removes) the value; false with one line when it cannot.
    virtual bool Apply(const std::string& file, const std::string& pointer,
                       const std::optional<std::string>& value, std::string& error) = 0;
};

/// An edit as the author made it: its changes to the files and to the live scene, both ways.
/// A drag of a handle or a field is one edit, however many frames it took.
struct Edit {
    std::string label; ///< "Move SlotPencil", for the menu.
    std::vector<FileChange> changes;
    std::function<void()> undoLive, redoLive;
};

/// Undo and redo of edits. A new edit drops what was undone; each step applies the files'
/// side first, so a file that refuses it (a pointer gone after a reload) leaves the scene as
/// it was too.
class EditHistory {
public:
    explicit EditHistory(ChangeSink& sink) : sink_(sink) {}

    /// Records an edit whose live side is already done, and writes its file side; false (and
    /// the live side undone) when a file refuses it.
    bool Push(Edit edit, std::string& error);
    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < edits_.size(); }
    bool Undo(std::string& error);
    bool Redo(std::string& error);
    /// The edit Undo or Redo would take, or nullptr.
    const Edit* NextUndo() const { return CanUndo() ? &edits_[done_ - 1] : nullptr; }
    const Edit* NextRedo() const { return CanRedo() ? &edits_[done_] : nullptr; }
    const std::string& UndoLabel() const;
    const std::string& RedoLabel() const;
    void Clear();
    size_t Size() const { return edits_.size(); }

private:
    bool ApplyFiles(const Edit& edit, bool forward, std::string& error);

    ChangeSink& sink_;
    std::vector<Edit> edits_;
    size_t done_ = 0;
};

} // namespace editor
