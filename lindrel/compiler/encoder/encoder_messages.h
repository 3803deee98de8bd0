// Messages of the instruction encoder and its register cache.
#pragma once

namespace EncoderMessage {
inline constexpr char kBadOutput[] = "内部エラー：出力レジスタ番号が不正です";
inline constexpr char kBadInput[] = "内部エラー：入力レジスタ番号が不正です";
inline constexpr char kBadRegister[] = "内部エラー：レジスタ番号が不正です";
inline constexpr char kBadImmediate8[] = "内部エラー：8ビット即値が不正です";
inline constexpr char kBadIndex[] = "内部エラー：インデックスレジスタ番号が不正です";
inline constexpr char kBadScale[] = "内部エラー：スケーリングファクタが不正です";
inline constexpr char kBadBase[] = "内部エラー：ベースレジスタが不正です";
inline constexpr char kBadMemoryBase[] = "内部エラー：メモリアクセスのベースレジスタが不正です";
inline constexpr char kBadMode[] = "内部エラー：アドレッシング・モードが不正です";
inline constexpr char kNoAddress[] = "内部エラー：アドレッシング情報がありません";
// The code buffer could not grow, or the code would pass 2^31 - 1 bytes.
inline constexpr char kCodeBufferFull[] = "内部エラー：コードバッファを拡張できません";
}  // namespace EncoderMessage
