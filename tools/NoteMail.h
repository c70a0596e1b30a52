#pragma once
#include <string>
#include <string_view>
#include <vector>

// The formats a note is mailed in: the values of the note_email_type
// setting. Any value but 0, 1 and 3 counts as an attachment.
enum MailFormat : int { MailPlainText = 0, MailHtml = 1, MailAttachment = 2, MailAsk = 3 };

// One message handed to the user's mail program, built per send.
struct MailRequest {
    std::string m_subject;
    std::string m_body;
    std::vector<std::string> m_paths; // full paths of the files to attach
    std::vector<std::string> m_names; // the name each is shown under, one per path
    // The note's page sent as the HTML body; the mail program gets it as an
    // attachment beside the plain text (xdg-email carries plain text only).
    std::string m_htmlBody;
    bool m_hasHtmlBody = false;
    // The storage folder: only regular files below it, reached through no
    // symbolic link, are attached. Empty: none is.
    std::string m_storeFolder;
};

// What a note file says, for mailing: UTF-16 after the byte-order mark, each
// line trimmed of blanks at both ends and the lines joined without any
// separator. Empty for empty bytes.
std::string JoinedNoteSource(std::string_view fileBytes);

// Adds every file the page links from its embedded-files folder (links
// `<a href="bin/NoteId_name">`, tag and attribute in any case): the path in
// `binFolder` and the display name after the first underscore, both with
// %XX escapes and &amp; decoded. A name that would leave the folder, or
// has no underscore, adds nothing. Two links to one file attach it twice.
void AddLinkedFiles(MailRequest& request, std::string_view source, const std::string& binFolder);

// The whole message for a note: `title` as subject; `bodyText` (the loaded
// document's visible text) for plain text; the page itself for HTML; for an
// attachment the fixed text "Note has been attached." and the note file
// `notePath` shown as "<title>.htm". Linked files are attached in every
// format; files are taken only from `storeFolder` (MailRequest::m_storeFolder).
MailRequest ComposeNoteMail(int format, const std::string& title, const std::string& source,
                            const std::string& bodyText, const std::string& notePath, const std::string& binFolder,
                            const std::string& storeFolder);

// A name a file can be given in a folder: `name` in UTF-8 (ValidUtf8), with
// '/' and control characters replaced by '_', "." and ".." and an empty name
// made "_".
std::string SafeFileName(std::string_view name);

// What xdg-email is given for `request` once its attachments lie at
// `attachPaths` (one per attachment, HTML body last when there is one):
// "--utf8", the subject, the body and one "--attach" per file. The program
// is run with these as its argument vector, never through a shell.
std::vector<std::string> XdgEmailArguments(const MailRequest& request, const std::vector<std::string>& attachPaths);

// The copies of a mail's attachments: their folder and their paths, in the
// order XdgEmailArguments expects.
struct CStagedMail {
    std::string folder;
    std::vector<std::string> paths;
};

// Attachments that carry their display names: each file that is a regular
// file of the store (MailRequest::m_storeFolder), opened without following a
// symbolic link, copied into a new private folder "quillnote-mail-*" under
// `tempRoot` as its display name; the HTML body written there as
// "<subject>.htm". Any other file (a link, a pipe, one outside the store,
// one that is gone) is left out. False, with `error` set and nothing left
// behind, when the folder or the page cannot be made.
[[nodiscard]] bool StageAttachments(const MailRequest& request, const std::string& tempRoot, CStagedMail& staged,
                                    std::string& error);

// Hands `request` to the user's mail program through `program` (xdg-email),
// its attachments staged under `tempRoot` and removed once the program has
// returned. False with `error` set when the program is not there or cannot
// be started; what the mail program does afterwards (a compose window the
// user sends or discards) is its own affair.
[[nodiscard]] bool SendWithMailProgram(const MailRequest& request, const std::string& program,
                                       const std::string& tempRoot, std::string& error);

// Where attachments wait for the mail program: the user's runtime folder,
// else the temporary folder.
std::string MailStagingRoot();
// Removes the attachment folders of mails handed over before this start
// that were left behind (the program ended while its mail program ran).
void RemoveStaleMailStaging(const std::string& tempRoot = MailStagingRoot());
