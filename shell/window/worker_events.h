// Reports from worker threads to the main window: a thread event whose id is the window
// message's number, whose int is the message's wParam and whose payload is the record it
// owns, freed with the event also when the event is stale or never handled.
#pragma once

#include <utility>

#include <wx/event.h>

// Queues a report for handler; safe from any thread while handler exists.
inline void PostWorkerEvent(wxEvtHandler* handler, int message, int wParam) {
  auto* event = new wxThreadEvent(wxEVT_THREAD, message);
  event->SetInt(wParam);
  wxQueueEvent(handler, event);
}

template <typename Record>
void PostWorkerEvent(wxEvtHandler* handler, int message, int wParam, Record record) {
  auto* event = new wxThreadEvent(wxEVT_THREAD, message);
  event->SetInt(wParam);
  event->SetPayload(std::move(record));
  wxQueueEvent(handler, event);
}

// The record of WM_FOLDER_COUNTED: which count run and the folders counted since its last
// report, from firstFolderIndex to folderIndex (both -1 at the end).
struct FolderCountedRecord {
  int generation = 0;
  int firstFolderIndex = -1;
  int folderIndex = -1;
};
