// The database engine: dBASE III (and II) data files in ten workareas.
//
// Start-up: base::StartBase(), then StartDb(). Then SELECT a workarea, USE
// a file with the caller's record buffer, move with GoTop / GoBottom /
// SKIP / GO, change records with REPLACE / APPEND / DELETE / RECALL /
// PACK, make each change durable with CommitDbf(), and CLOSEALL at the end
// (the exit chain does it too).
//
// These headers hold the engine's operations. The steps they are made of
// (the record file layer, the record conversions, the index link) are in
// db/internal/ and are not for callers.
#ifndef KORVELT_DB_DB_H_
#define KORVELT_DB_DB_H_

#include "db/create.h"         // CREATEDBF
#include "db/field_text.h"     // FieldText ReplaceField FileCodePage
#include "db/navigate.h"       // GoTop GoBottom SKIP GO RecNo RecCount Eof Bof RecVisible
#include "db/output_device.h"  // OutputWrite PrinterStatus PrinterWait
#include "db/record_buffer.h"  // ClearRecord REPLACE Field FieldNo FieldType Deleted ...
#include "db/update.h"         // APPEND DELETE RECALL PACK ConfirmPackOff PackProgressOn
#include "db/workarea.h"       // StartDb SELECT USE CommitDbf CLOSEALL DBF DbfLayout WorkArea FieldDef

#endif  // KORVELT_DB_DB_H_
