list(APPEND QN_CORE_SOURCES
  exchange/CdataMender.cpp
  exchange/EnexImport.cpp
  exchange/ExchangeTime.cpp
  exchange/ExportFolder.cpp
  exchange/HtmlToMarkdown.cpp
  exchange/ImportHtml.cpp
  exchange/ImportSession.cpp
  exchange/MarkdownImport.cpp
  exchange/MarkdownText.cpp
  exchange/Md5.cpp
  exchange/NoteExport.cpp
  exchange/NoteImport.cpp
  exchange/ThumbnailWorker.cpp
  exchange/TomboyImport.cpp
)
