/*
 * Keeps edits in one list with a cursor: those before done_ are applied, those from it on can be
 * redone. Push, Undo and Redo run the file side through ApplyFiles first and move the cursor once
 * it has succeeded.
 */
#include "editor/edit_history.h"

namespace editor {
namespace {
const std::string NOTHING;
}

bool EditHistory::ApplyFiles(const Edit& edit, bool forward, std::string& error) {
    const size_t n = edit.changes.size();
    for (size_t i = 0; i < n; ++i) {
        // Backwards in reverse, so two changes of one value undo to the first one's start.
        const FileChange& c = edit.changes[forward ? i : n - 1 - i];
        const std::optional<std::string> value = forward ? std::optional<std::string>(c.after) : c.before;
        if (sink_.Apply(c.file, c.pointer, value, error)) continue;
        // Put back what this step already changed.
        std::string ignored;
        for (size_t j = 0; j < i; ++j) {
            // Retraces newest first. Going back over three changes with the last step failing (n =
            // 3, i = 2), entries 2 and 1 were undone, so 1 and then 2 are set forward again.
            const FileChange& d = edit.changes[forward ? i - 1 - j : n - i + j];
            static_cast<void>(
                sink_.Apply(d.file, d.pointer, forward ? d.before : std::optional(d.after), ignored));
        }
        return false;
    }
    return true;
}

bool EditHistory::Push(Edit edit, std::string& error) {
    if (!ApplyFiles(edit, true, error)) {
        if (edit.undoLive) edit.undoLive();
        return false;
    }
    // Drops the undone tail: with five edits and done_ at 3, the last two go before the new one is
    // appended.
    edits_.resize(done_);
    edits_.push_back(std::move(edit));
    done_ = edits_.size();
    return true;
}

bool EditHistory::Undo(std::string& error) {
    if (!CanUndo()) return false;
    const Edit& edit = edits_[done_ - 1];
    if (!ApplyFiles(edit, false, error)) return false;
    if (edit.undoLive) edit.undoLive();
    --done_;
    return true;
}

bool EditHistory::Redo(std::string& error) {
    if (!CanRedo()) return false;
    const Edit& edit = edits_[done_];
    if (!ApplyFiles(edit, true, error)) return false;
    if (edit.redoLive) edit.redoLive();
    ++done_;
    return true;
}

const std::string& EditHistory::UndoLabel() const { return CanUndo() ? edits_[done_ - 1].label : NOTHING; }
const std::string& EditHistory::RedoLabel() const { return CanRedo() ? edits_[done_].label : NOTHING; }

void EditHistory::Clear() {
    edits_.clear();
    done_ = 0;
}

} // namespace editor
