/*
 * Declares the fields of the script structure File.State from a static table: ImportNativeClass
 * hands the descriptor to ImportNativeClassDesc, and the descriptor has no function tables.
 */
#include "sorvath/stdlib/file/l_file_state_structure.h"

#include "sorvath/classes/l_native_class_desc.h"

namespace Sorvath {

namespace {

// The rows follow the order and widths of LFileState's members, so a change to one needs the same
// change in the other. The all-null row ends the table.
const LNativeVarDesc kStateVariables[] = {
    {U"fields", U"public", U"uint32", nullptr, nullptr, U"有効なフィールドを示す File.stateHas* の組み合わせ"},
    {U"attributes", U"public", U"uint32", nullptr, nullptr, U"File.attr* と File.permission* の属性"},
    {U"fileSizeInBytes", U"public", U"uint64", nullptr, nullptr, U"ファイルのバイト数"},
    {U"dateModified", U"public", U"DateTime", nullptr, nullptr, U"最終更新日時"},
    {U"dateCreated", U"public", U"DateTime", nullptr, nullptr, U"作成日時"},
    {U"dateAccessed", U"public", U"DateTime", nullptr, nullptr, U"最終アクセス日時"},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

const LNativeClassDesc kStateDesc{nullptr, nullptr, kStateVariables, nullptr,
                                  U"File.queryState で取得するファイルの状態です。"};

}  // namespace

void LFileStateStructure::ImportNativeClass() { ImportNativeClassDesc(this, &kStateDesc); }

}  // namespace Sorvath
