// MainModel: what the main window shows and what Go does, without any widget. The window hands
// it the selection, the target, the mode, the block size text and the comment; it works out the
// state (no file, split, unite), the information panel's six rows, Go's caption, visibility and
// the reason it is hidden, the progress bar's range and the title, and tells when they change.
#pragma once

#include "SplitPlan.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

class TTalvoSplit;

// One row of the information panel: a caption and a right-aligned value.
struct PanelRow {
    QString caption;
    QString value;
    bool shown = false;
    QString toolTip;   // of the value, when it may be cut
};

class MainModel : public QObject {
    Q_OBJECT
public:
    enum class State { NoFile, Split, Unite };
    enum class GoAction { None, Split, Unite };
    static constexpr int kRowCount = 6;

    // programFolder holds the stub program a self-uniting set starts with.
    explicit MainModel(const QString& programFolder, QObject* parent = nullptr);
    ~MainModel() override;

    // ----- What the user chose -----
    // A new selection: the state and the panel are worked out anew (panelEntered, then changed).
    void setSource(const QString& path);
    void setTarget(const QString& path);
    // The mode the user chose; the figures follow.
    void setMode(int mode);
    // The block size box's text as typed: a number, a unit ("700M", "4GB"), a name ("cd700") or
    // "pieces:5", as the command line takes it. An empty one makes the figures unknown ("?");
    // so does one with letters that is no size yet, with the reason as Go's. A number that is
    // no size, or one too large for the mode, is refused (errorRaised, naming the limit) and
    // replaced by the first preset the mode takes (sizeTextReplaced).
    void setSizeText(const QString& text);
    // The block size box was left: a text that is no size (a unit or "pieces:" typed halfway)
    // is refused now (errorRaised) and replaced by the first preset the mode takes.
    void leaveSizeText();
    // The block size box's list, largest first.
    void setPresetSizes(const QStringList& presets) { m_presets = presets; }
    void setComment(const QString& text);
    // While frozen (a run is on) the figures stand still; inputs are kept and count once thawed.
    void setFrozen(bool frozen);
    // Works the split figures out again from the current inputs.
    void refigure();

    QString source() const { return m_source; }
    QString target() const { return m_target; }
    SplitMode mode() const { return m_mode; }
    QString sizeText() const { return m_sizeText; }
    QString comment() const { return m_comment; }

    // ----- What the window shows -----
    State state() const { return m_state; }
    // Unite state for a file that cannot be united: no figures, only the reason.
    bool setRefused() const { return m_state == State::Unite && !m_setRefusal.isEmpty(); }
    // "Talvo split", or the selected file's name before " — Talvo split".
    QString title() const { return m_title; }
    const std::array<PanelRow, kRowCount>& rows() const { return m_rows; }
    const PanelRow& row(int index) const { return m_rows[size_t(index)]; }
    // The blocks the split will write or the set holds; 0 when unknown.
    int64_t blockCount() const { return m_blocks; }
    // The figures of the split panel are unknown ("?"): no size, or a file too large for the mode.
    bool figuresUnknown() const { return m_figuresUnknown; }
    int64_t lastBlockSize() const { return m_lastBlock; }
    // The block size the figures are for, in bytes ("pieces:5" worked out); 0 while unknown.
    int64_t blockSize() const { return m_figuresUnknown ? 0 : m_blockSize; }
    // The set's comment in unite state (read-only in the window), else empty.
    QString setComment() const { return m_setComment; }
    // Unite state: the name of the file the unite creates in the target folder. A set that
    // records no name of its own offers its blocks' base name, which the user may change
    // (nameToCreateEditable); Go waits for a name that is one plain file name.
    QString nameToCreate() const { return m_nameToCreate; }
    bool nameToCreateEditable() const { return m_nameEditable; }
    void setNameToCreate(const QString& name);
    // "Into: folder" while a split or unite could start: where the new files go, shown before
    // anything is written. Empty otherwise.
    QString targetLine() const { return m_targetLine; }

    GoAction goAction() const { return m_goAction; }
    QString goCaption() const;
    bool goShown() const { return m_goShown; }
    // Why Go is hidden while a file is selected; empty while Go is shown or without a file.
    QString goReason() const { return m_goReason; }
    // Verifying needs no target: it is offered for every set that can be read.
    bool verifyShown() const { return m_state == State::Unite && m_setRefusal.isEmpty(); }

    // The engine that inspects the selected sets (never one that runs).
    TTalvoSplit& inspector() { return *m_inspector; }

signals:
    // The state was entered anew from a new selection: pages, comment and options start over.
    void panelEntered();
    // Rows, figures, Go or title changed.
    void changed();
    // The model replaced the mode (a self-uniting set without its stub) or the size text (an
    // invalid size); the boxes follow.
    void modeReplaced(int mode);
    void sizeTextReplaced(const QString& text);
    // A message for the user: an invalid size, a missing stub, a set that cannot be read.
    void errorRaised(const QString& text);

private:
    void enterNoFile();
    void enterSplit();
    void enterUnite();
    void refuseSet(const QString& reason);
    void replaceSizeText(const QString& message, bool tellNewSize = false);
    void showFiguresUnknown(const QString& reason);
    void updateGo();
    QString targetRefusal() const;
    QString nameRefusal() const;

    QString m_programFolder;
    std::unique_ptr<TTalvoSplit> m_inspector;
    QString m_source;
    QString m_target;
    SplitMode m_mode = SplitMode::Default;
    QString m_sizeText;
    QStringList m_presets;
    QString m_comment;
    bool m_frozen = false;
    bool m_refiguring = false;        // the invalid size message is up

    State m_state = State::NoFile;
    QString m_title;
    std::array<PanelRow, kRowCount> m_rows;
    int64_t m_blocks = 0;
    int64_t m_lastBlock = 0;
    int64_t m_blockSize = 0;
    bool m_figuresUnknown = false;
    QString m_setComment;
    QString m_nameToCreate;
    QString m_guessedName;    // the set's own guess of m_nameToCreate
    QString m_typedName;      // kept over a selection of the same set again
    bool m_nameEditable = false;
    QString m_targetLine;
    QString m_splitRefusal;   // why the selected file cannot be split in the chosen mode
    QString m_setRefusal;     // why the selected file cannot be united
    GoAction m_goAction = GoAction::None;
    bool m_goShown = false;
    QString m_goReason;
};
