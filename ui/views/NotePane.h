#pragma once
#include <memory>
#include <optional>
#include <string>

#include "notes/NoteSaveText.h"

class CAppContext;
class CHTMLListBox;
class CHTMLNoteView;
class CHtmlEngine;
class CNoteContainer;
class CNoteTitle;
struct CNoteRecord;
struct NoteListEntry;

// The pane of one visible note: its frame, title bar and editor. Created by
// the note list when it first needs one and reused for other notes.
class CNotePane {
public:
    CNotePane(CHTMLListBox& list, CNoteContainer* frame);
    ~CNotePane();

    // Creates the editor inside the frame (once per pane).
    void CreateView();
    // Points the pane at another listed note.
    void Attach(NoteListEntry* entry, const std::string& filePath);
    // Points the pane at the same note listed anew, keeping the document
    // shown and what is typed in it.
    void Reattach(NoteListEntry* entry) { m_entry = entry; }
    // Loads the entry's note into the editor.
    void Load();
    // Writes the note to disk: unless `force`, only when the document changed.
    void Save(bool force);
    // The body's visible text of the loaded document.
    std::string GetBodyText();
    [[nodiscard]] bool InsertHtmlAtCaret(const std::string& html);
    // Colours the selected text when the selection is text; otherwise the
    // whole page takes the colour: it is written into the file at once and
    // the note shown again from it.
    void SetBackground(const CPageColour& colour);

    // Offers, in a bar under the title, to show the pictures from the web
    // that the note's page holds and that were not fetched; none when
    // `count` is 0.
    void OfferRemotePictures(int count);

    const CNoteRecord* Record() const;
    CHtmlEngine* Engine() const;
    bool HasDocument() const { return m_hasDocument; }
    void SetHasDocument(bool has) { m_hasDocument = has; }

    CHTMLListBox& m_list;
    CNoteTitle* m_titleBar = nullptr;           // not owned (a child window of the frame)
    std::unique_ptr<CHTMLNoteView> m_view;
    CNoteContainer* m_frame;                    // not owned
    std::string m_filePath;
    NoteListEntry* m_entry = nullptr;           // not owned
    std::optional<CPageColour> m_pageColour;    // a page colour waiting to be written

private:
    void ShowRemotePictures();

    class wxInfoBar* m_remoteBar = nullptr;     // not owned (a child window of the frame)
    bool m_hasDocument = false;
    bool m_saving = false;
};

// Writes a note's page (`html` as the engine gives it, made ready for the
// file, with `pageColour` when one is waiting) and its plain-text companion;
// a failure is told to the user. True when both were written.
bool WriteNoteFiles(CAppContext& ctx, const CNoteRecord& note, const std::string& pagePath, const std::string& html,
                    const std::string& text, const std::optional<CPageColour>& pageColour = std::nullopt);
