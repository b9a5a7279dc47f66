#pragma once

#include "app/game_watch.h"
#include "app/line_file.h"

#include <cstdio>
#include <string>

namespace snapfit {

/// Writes the watched game's events to a file, one JSON object a line:
/// {"frame":F,"time":T,"event":NAME,...} with the frame counted from 0, the game time in
/// seconds and screen positions in pixels, origin bottom-left (card rects as [x, y, w, h]
/// from their bottom-left corner).
class TraceWriter final : public WatchListener {
public:
    TraceWriter() = default;
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;
    ~TraceWriter() override = default;

    /// Creates (truncates) the file; false with a one-line error when it cannot.
    [[nodiscard]] bool Open(const std::string& path, std::string& error);
    /// Flushes and closes it; false with an error when a write failed.
    [[nodiscard]] bool Close(std::string& error);

    void OnLevelLoaded(int level, int index, const std::vector<CardView>& cards,
                       const std::vector<SlotView>& slots) override;
    void OnStrip(const std::vector<CardView>& cards) override;
    void OnCardPressed(int id, ObjectType type) override;
    void OnDrop(ObjectType type, ObjectType slot, bool success) override;
    void OnMatch(ObjectType type, bool success) override;
    void OnLanded(ObjectType type) override;
    void OnWin(int index) override;
    void OnFinish() override;
    void OnPanelShown() override;
    void OnContinue() override;
    void OnPencil() override;
    void OnSaved(const std::string& key, int value) override;
    void OnHintShown(int card, ObjectType slot, bool guide) override;
    void OnHintHidden() override;
    void OnReloaded(const std::string& file) override;
    void OnReloadFailed(const std::string& file, const std::string& error) override;

private:
    void Write(const char* event, const std::string& fields);

    LineFile file_{"trace"};
};

} // namespace snapfit
