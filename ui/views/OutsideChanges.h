#pragma once
#include <cstdint>
#include <string>

#include "store/NoteRecord.h"

class CAppContext;

// What the window does with text typed into a note that another program
// changed meanwhile: it is never written over the other program's version,
// and never lost.

// The fields of a note that a copy of it takes.
struct CNoteOrigin {
    NoteId id = 0;
    std::string title;
    TagSlots tags{};
    uint32_t height = 100;
    uint8_t priority = 3;

    explicit CNoteOrigin(const CNoteRecord& note)
        : id(note.m_noteId), title(note.m_title), tags(note.m_tagIds), height(note.m_height),
          priority(note.m_priority)
    {
    }
};

// Keeps `html` and `text` as a new note made like `origin`, titled to say
// that it conflicted; the user is told once the current event is over. False
// when no note could be made: the text then goes to a page of its own in the
// html folder, which Recover Note Database lists.
bool KeepAsNewNote(CAppContext& ctx, const CNoteOrigin& origin, const std::string& html, const std::string& text);

// True when the page at `path` is no longer as this window last read or
// wrote it: a save must not write over it.
bool PageChangedOutside(CAppContext& ctx, const std::string& path);
// Keeps `html` and `text`, typed into `original` while another program
// changed that note, as a new note with the same tags, titled to say so. The
// user is told (after the current event) and the list refreshed. False when
// no note could be made; the text then goes to a page of its own in the
// html folder, which Recover Note Database lists.
bool KeepTypedTextAsNewNote(CAppContext& ctx, const CNoteRecord& original, const std::string& html,
                            const std::string& text);
