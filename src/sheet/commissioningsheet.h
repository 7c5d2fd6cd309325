#pragma once
// The commissioning sheet drawn on any paged device: a PDF writer for the
// command line, a printer chosen in the print dialog for the window.
#include "core/configuration/sheetdata.h"

class QPagedPaintDevice;

namespace ru {

class StringTable;

// Draws the sheet from its first page; returns the number of pages.
// The device's page size and margins are set here (A4, 15 mm).
int paintCommissioningSheet(const SheetData &data, const StringTable &lang, QPagedPaintDevice &device);

// The sheet as the bytes of a PDF document.
QByteArray commissioningSheetPdf(const SheetData &data, const StringTable &lang, int *pages = nullptr);

} // namespace ru
