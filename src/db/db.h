// The database engine: dBASE III (and II) data files in ten workareas.
//
// Start-up: base::StartBase(), then StartDb(). Then SELECT a workarea, USE
// a file with the caller's record buffer, move with GoTop / GoBottom /
// SKIP / GO, change records with REPLACE / APPEND / DELETE / RECALL /
// PACK, make each change durable with CommitDbf(), and CLOSEALL at the end
// (the exit chain does it too).
#ifndef KORVELT_DB_DB_H_
#define KORVELT_DB_DB_H_

#include "db/create.h"         // CREATEDBF
#include "db/field_text.h"     // FieldText ReplaceField FileCodePage
#include "db/navigate.h"       // GoTop GoBottom SKIP GO RecNo RecCount Eof Bof RecVisible
#include "db/output_device.h"  // OutputWrite PrinterStatus PrinterWait
#include "db/record_buffer.h"  // ClearRecord REPLACE Field FieldNo FieldType ...
#include "db/record_file.h"    // CommitDbf CloseDbf ReadRecord WriteRecord ...
#include "db/update.h"         // APPEND DELETE RECALL PACK ConfirmPackOff PackProgressOn
#include "db/workarea.h"       // StartDb SELECT USE CLOSEALL DBF LUpdate WorkArea FieldDef

#endif  // KORVELT_DB_DB_H_
