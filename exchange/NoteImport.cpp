/*
 * Gives the import a fixed public face: the constructor builds one CImportSession, and Read,
 * Commit, Discard and Report forward to it unchanged, so all state between Read and Commit lives
 * in the session.
 */
#include "exchange/NoteImport.h"

#include "exchange/ImportSession.h"
#include "platform/TextCodec.h"
#include "store/NoteDatabase.h"

std::optional<ImportFormat> ImportFormatNamed(std::string_view name)
{
    // Names match regardless of case, so "MD" or "Gnote" also pick a format; any other name gives
    // none.
    if (EqualsNoCase(name, "enex") || EqualsNoCase(name, "evernote"))
        return ImportFormat::Enex;
    if (EqualsNoCase(name, "tomboy") || EqualsNoCase(name, "gnote"))
        return ImportFormat::Tomboy;
    if (EqualsNoCase(name, "markdown") || EqualsNoCase(name, "md") || EqualsNoCase(name, "text"))
        return ImportFormat::Markdown;
    return std::nullopt;
}

CNoteImport::CNoteImport(const CNoteDatabase& db, CImportOptions options, IFileSystem* fs)
    : m_session(std::make_unique<CImportSession>(db, std::move(options), fs ? *fs : db.FileSystem()))
{
}

CNoteImport::~CNoteImport() = default;

bool CNoteImport::Read(IExchangeProgress& progress)
{
    return m_session->Read(progress);
}

bool CNoteImport::Commit(CNoteDatabase& db)
{
    return m_session->Commit(db);
}

void CNoteImport::Discard()
{
    m_session->Discard();
}

const CImportReport& CNoteImport::Report() const
{
    return m_session->Report();
}
