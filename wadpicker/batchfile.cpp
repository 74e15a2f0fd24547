// SPDX-License-Identifier: GPL-2.0-or-later
// The launch batch file. It is always recreated, so an old choice never survives a
// run that chose nothing; the line is built whole and written in one piece.
#include "batchfile.h"

#include "console.h"
#include "files.h"

namespace wadpicker {

LineText BatchLine(const WadPickerState& state, int number) {
    LineText line;
    line.Assign("doom -file ");
    line.Append(BatchWadName(state, number).View());
    return line;
}

LineText BatchWadName(const WadPickerState& state, int number) {
    LineText line;
    line.Assign(state.WadNames[number].View());
    // ".wad" as the DOS program wrote it, where that name is the chosen file (always so
    // on a file system that ignores case); else the extension as the directory holds
    // it, since "Y.wad" would name a different file, or none, than the Y.WAD chosen.
    LineText usual;
    usual.Assign(state.WadNames[number].View());
    usual.Append(".wad");
    LineText found;
    found.Assign(state.WadNames[number].View());
    found.Append(state.WadExtensions[number].View());
    if (usual.View() == found.View() || platform::SameFile(usual.View(), found.View()))
        line.Append(".wad");
    else
        line.Append(state.WadExtensions[number].View());
    return line;
}

BatchWrite WriteBatchFile(const WadPickerState& state) {
    // Whatever entry carries the name goes first: a link itself, never what it points
    // to (a dangling one too, which no search for files finds). Nothing there is fine.
    const int deleted = platform::DeleteFile(BatchFileName);
    if (deleted != platform::ErrorFileNotFound) platform::IoCheck(deleted, BatchFileName);
    platform::FileHandle file;
    platform::IoCheck(platform::CreateFile(file, BatchFileName), BatchFileName);
    platform::IoCheck(platform::CloseFile(file), BatchFileName);
    if (!state.WadChosen) return BatchWrite{false, 0};

    if (const int error = platform::AppendFile(file, BatchFileName)) {
        platform::GotoXY(3, PromptRow);
        platform::WriteText(WriteErrorMessage);
        platform::WriteLineEnd();
        return BatchWrite{false, error};
    }
    LineText line = BatchLine(state, state.ChosenNumber);
    char bytes[LineText::Capacity + 2];
    std::size_t length = line.Size();
    for (std::size_t i = 0; i < length; ++i) bytes[i] = line[i];
    bytes[length] = '\r';
    bytes[length + 1] = '\n';
    const int written = platform::WriteBytes(file, bytes, length + 2);
    if (written != 0) {
        // A write cut short (a full disk, the file size limit) leaves no part of the
        // line behind: runsel.bat is left empty, as when nothing was chosen.
        platform::CloseFile(file);
        if (platform::CreateFile(file, BatchFileName) == 0) platform::CloseFile(file);
        platform::IoErrorStop(written, BatchFileName);
    }
    platform::IoCheck(platform::CloseFile(file), BatchFileName);
    return BatchWrite{true, 0};
}

}  // namespace wadpicker
