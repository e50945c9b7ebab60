// The window stack: rectangles of screen cells saved last-in first-out so
// that anything put over the screen can be taken away again exactly; the
// whole-screen save and restore; and DrawBox for framed pop-ups. Nothing
// here draws on push or restores on draw: a framed pop-up is PushWindow,
// DrawBox, ..., PopWindow.
//
// Coordinates are absolute screen columns 1..80 and rows 1..25, or as many
// as the screen has (PushWindow never takes RowColMode pairs; DrawBox
// does). The caller passes a rectangle inside the screen with x1 <= x2 and
// y1 <= y2; cells outside the screen, also after the screen's size changed,
// are neither read nor written.
#ifndef KORVELT_SCREEN_WINDOW_STACK_H_
#define KORVELT_SCREEN_WINDOW_STACK_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/video.h"

namespace korvelt::screen {

// Start-up: an empty stack.
void StartWindowStack();

// Saves the cells of (x1, y1)..(x2, y2), inclusive, on the stack; a 255 in
// any coordinate saves the current console window instead. Screen, cursor,
// colours and console window stay as they are. No memory for the node:
// error line 217 "Insufficient Memory (PushWindow)" and one key; no memory
// for the cells: nothing is pushed and nothing is said.
void PushWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);

// Writes the top rectangle back where it came from and discards it. An
// empty stack gives error line 218 "Empty Window Stack (PopWindow)" and one
// key; nothing else changes.
void PopWindow();

// Number of windows on the stack.
size_t WindowDepth();

// The whole screen: 2,000 cells on the PC's, row by row, and the size it
// had. Restored onto a screen of another size, the top left part both
// share comes back; one never saved restores nothing.
struct ScreenImage {
  int cols = 0, rows = 0;
  std::vector<platform::Cell> cells;
  platform::Cell& operator[](size_t i) { return cells[i]; }
  const platform::Cell& operator[](size_t i) const { return cells[i]; }
};
void SaveScreen(ScreenImage& buffer);
void RestoreScreen(const ScreenImage& buffer);

// Clears (x1, y1)..(x2, y2) in the SAY colour (through a console window
// over it, counted from the console window's origin), draws frame 1
// (single) or 2 (double) at those screen coordinates and the title centred
// on the top row, cut to x2 - x1 characters. The cursor stays where it
// was. In RowColMode the pairs are (row, column) from 0.
void DrawBox(int x1, int y1, int x2, int y2, uint8_t frame, std::string_view title);

// Cells in memory from TryAllocate, released with their owner. Left
// uninitialised: a save writes every one (platform::OwnedArray would clear
// them first, a second pass over a full-screen push).
struct ReleaseCells {
  void operator()(platform::Cell* cells) const;
};
using OwnedCells = std::unique_ptr<platform::Cell[], ReleaseCells>;

// Saved cells of one rectangle, for callers that hold their own (the pick
// list). Owns its cells; empty when the allocation failed.
class SavedRect {
 public:
  // Saves the cells; false (and nothing held) when memory is short.
  bool Save(int x1, int y1, int x2, int y2);
  // Puts the cells back and releases them; nothing when none are held.
  void Restore();
  bool held() const { return cells_ != nullptr; }

 private:
  int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
  OwnedCells cells_;
};

}  // namespace korvelt::screen

#endif  // KORVELT_SCREEN_WINDOW_STACK_H_
