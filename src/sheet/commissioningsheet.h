#pragma once
// The commissioning sheet drawn on any paged device: a PDF writer for the
// command line, a printer chosen in the print dialog for the window.
#include "core/sheet/sheetdata.h"

class QPagedPaintDevice;

namespace ru {

class StringTable;

// Draws the sheet from its first page; returns the number of pages. The
// page size is the device's (the printer's choice in the print dialog, the
// PDF's paper); the margins are set here. The layout fits any portrait page.
int paintCommissioningSheet(const SheetData &data, const StringTable &lang, QPagedPaintDevice &device);

// The sheet as the bytes of a PDF document on `paper`.
QByteArray commissioningSheetPdf(const SheetData &data, const StringTable &lang, SheetPaper paper,
                                 int *pages = nullptr);

} // namespace ru
