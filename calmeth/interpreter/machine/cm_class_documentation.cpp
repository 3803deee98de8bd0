// The one-line descriptions the built-in classes carry, attached once the machine is set up.
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

namespace {

struct ClassDocumentation {
  const wchar_t *name;
  const wchar_t *text;
};

const ClassDocumentation kDocumentation[] = {
    {L"Object", L"　すべてのクラスの基底クラスです。"},
    {L"Integer", L"　Integer クラスは64ビット整数オブジェクトを実装します。"},
    {L"Number", L"　Number クラスです。"},
    {L"String", L"　String クラスです。"},
    {L"Array", L"　Array クラスです。"},
    {L"HashMap", L"　HashMap クラスです。"},
    {L"ArrayBuffer", L"　ArrayBuffer クラスです。"},
    {L"Uint8Pointer", L"　Uint8Pointer クラスです。"},
    {L"Structure", L"　Structure クラスです。"},
    {L"Exception",
     L"　Exception は標準的な例外の基底クラスです。\n"
     L"　構築関数に渡した文字列は、(String）キャストか、toString 関数で取り出すことが出来ます。"},
    {L"Runnable", L"　Runnable は run 関数のためのインターフェースです。"},
    {L"Thread", L"　Thread はスレッドを提供します。"},
    {L"System", L"　System クラスです。"},
    {L"Console", L"　Console クラスです。"},
    {L"Date",
     L"　Date はカレンダー機能を提供します。\n"
     L"　デフォルトのコンストラクタは現時刻を格納しています。\n"
     L"　getTime() で取得した long をコンストラクタに渡すと年月日・時刻を再フォーマットできます。"},
    {L"Math", L"　Math クラスです。"},
    {L"File", L"　File はファイルやディレクトリの情報、操作機能を提供します。"},
    {L"InputStream", L"　InputStream は入力ストリームインターフェースを提供します。"},
    {L"OutputStream", L"　OutputStream は出力ストリームインターフェースを提供します。"},
    {L"RandomAccessFile",
     L"　RandomAccessFile はファイルへの入出力を提供します。\n"
     L"　getInputStream, getOutputStream 関数で InputStream, OutputStream インターフェースを取得できます。getOutputStream で取得した OutputStream への出力はバッファリングされているので、出力を確定するには flush 関数を明示的に呼び出す必要があります。"},
    {L"SmartBufferFile", L"　SmartBufferFile はメモリ上バッファの可変長ファイルインターフェースを提供します。"},
    {L"HttpInputStream",
     L"　HttpInputStream は HTTP、HTTPS 上のファイルへの接続と入力ストリームを提供します。RuxalTez4 の SHttpFile クラスとほぼ同等です。"},
    {L"KvaFileArchiver", L"　KvaFileArchiver は KVA 形式書庫ファイルへのインターフェースを提供します。"},
    {L"StringParser",
     L"　StringParser は文字列の構文を解析するクラスです。\n"
     L"　構築関数か attachString で設定した文字列、または loadTextFile、readTextFile で読み込んだ文字列を、"
     L"指標を進めながら解析します。\n"
     L"　解析中の文字列は String へのキャストか toString で取得できます。"},
    {L"UsageMatcher",
     L"　UsageMatcher は RuxalTez4 の SSystem::SUsageMatcher とほぼ同等のクラスです。\n"
     L"　例えば、書式 \"(%t) is (%t)\" で構築した UsageMatcher は、\"apple is red\" を parse すると null を返し、"
     L"String 配列に apple と red を格納します。"},
    {L"CRC32Context", L"　CRC32Context は CRC32 を計算するクラスです。"},
    {L"MD5DigestContext", L"　MD5DigestContext は MD5 ダイジェストを計算するクラスです。"},
    {L"Randomizer",
     L"　Randomizer は擬似乱数を発生するクラスです。\n"
     L"　quickInt、quickFloat 関数は、initSeed で設定された同一の初期値に対し、同じ数列を出力します。randomize 関数は同じ数列を出力するとは限りません。\n"
     L"　Randomizer は initSeed 関数を呼び出さない場合、ランダムな初期値で初期化されています。"},
    {L"Window", L"　Window は抽象ウィンドウへのインターフェースです。"},
    {L"Dialog", L"　Dialog はダイアログウィンドウを提供するクラスです。"},
    {L"NativeObject",
     L"　ネイティブなオブジェクトコンテナの基底クラスです。\n"
     L"　同一オブジェクトは === 演算子では必ずしも判定できません。\n"
     L"　equals 関数で実際のネイティブオブジェクトが同一か判定できます。あるいは getNativePointer の値を比較します。\n"
     L"　NativeObject はネイティブにはウィークポインタのように振舞います（RuxalTez4 の参照型）。\n"
     L"　ネイティブオブジェクトの実体が破棄された場合 equals(null) が true を評価します。"},
    {L"Point", L"　Point クラスです。"},
    {L"Size", L"　Size クラスです。"},
    {L"Rect", L"　Rect クラスです。"},
    {L"RGBColor", L"　RGBColor クラスです。"},
    {L"Color3D", L"　Color3D クラスです。"},
    {L"Vector2D", L"　Vector2D クラスです。"},
    {L"Vector3D", L"　Vector3D クラスです。"},
    {L"Vector3D4", L"　Vector3D4 クラスです。"},
    {L"Quaternion", L"　Quaternion クラスです。"},
    {L"Affine", L"　Affine クラスです。"},
    {L"Matrix3D", L"　Matrix3D クラスです。"},
    {L"Matrix4D", L"　Matrix4D クラスです。"},
    {L"FontStyle", L"　FontStyle クラスです。"},
    {L"LetteringContext", L"　LetteringContext クラスです。"},
    {L"LetteringDecoration", L"　LetteringDecoration クラスです。"},
    {L"Image", L"　Image クラスです。"},
    {L"ImageComposition", L"　ImageComposition クラスです。"},
    {L"PaintContext", L"　PaintContext クラスです。"},
    {L"SoundPlayer",
     L"　SoundPlayer は音声出力機能を供給します。\n"
     L"　RuxalTez4 の MGLSoundPlayer コンテナです。\n"
     L"　SoundPlayer.Format クラスは MGLSoundFormat 構造体に、SoundPlayer.Listener クラスは MGLSoundPlayerListener クラスに相当します。"},
    {L"AudioPlayer",
     L"　AudioPlayer はオーディオファイル再生機能を供給します。\n"
     L"　RuxalTez4 の MGLAudioPlayer コンテナです。"},
    {L"MediaOptionalInfo",
     L"　MediaOptionalInfo はメディアファイルの付属情報を保持します。"},
    {L"AudioInputStream",
     L"　AudioInputStream はオーディオファイルのデコーダーインターフェースを供給します。\n"
     L"　RuxalTez4 の MGLAudioInputStream コンテナです。"},
    {L"AudioOutputStream",
     L"　AudioOutputStream はオーディオファイルのエンコーダーインターフェースを供給します。\n"
     L"　RuxalTez4 の MGLAudioOutputStream コンテナです。"},
    {L"VideoInputStream",
     L"　VideoInputStream はビデオファイルのデコーダーインターフェースを供給します。\n"
     L"　RuxalTez4 の MGLVideoInputStream コンテナです。"},
    {L"VideoOutputStream",
     L"　VideoOutputStream はビデオファイルのエンコーダーインターフェースを供給します。\n"
     L"　RuxalTez4 の MGLVideoOutputStream コンテナです。"},
    {L"SkinManager",
     L"　SkinManager クラスは RuxalTez3 互換のスキンデータ（UI外観定義及び配置データ）を保持します。\n"
     L"　RuxalTez4 の MGLSkinManager と同等です。"},
    {L"BasicFormParser",
     L"　BasicFormParser クラスは RuxalTez4 の簡易 UI 外観定義データを読み込み／保持します。\n"
     L"　RuxalTez4 の MGLBasicFormParser と同等です。\n"
     L"　RuxalTez3 互換の UI データを扱う SkinManager より GPU 描画の最適化に適しています。"},
    {L"Sprite",
     L"　Sprite は画面表示インターフェースの基底クラスです。\n"
     L"　RuxalTez4 の MGLSprite と同等です。"},
    {L"SpriteAction",
     L"　SpriteAction は Sprite パラメータアニメーションを Sprite に供給します。\n"
     L"　RuxalTez4 の MGLSpriteAction と同等です。"},
    {L"SpriteKeyListener",
     L"　SpriteKeyListener は Sprite へのキー入力インターフェースです。\n"
     L"　RuxalTez4 の MGLSpriteKeyListener と同等です。\n"
     L"　また、SpriteKeyListener.StartComposition クラスは MGLInputStartComposition 構造体に、"
     L"SpriteKeyListener.CompositionString クラスは MGLInputCompositionString 構造体に相当します。"},
    {L"SpriteMouseListener",
     L"　SpriteMouseListener は Sprite へのマウス入力インターフェースです。\n"
     L"　RuxalTez4 の MGLSpriteMouseStateListener と同等です。"},
    {L"SpriteTimer",
     L"　SpriteTimer は Sprite へのタイマーインターフェースです。\n"
     L"　RuxalTez4 の MGLSpriteTimer と同等です。"},
    {L"WindowSprite", L"　WindowSprite クラスです。"},
    {L"VirtualInput", L"　VirtualInput クラスです。"},
    {L"RectangleSprite", L"　RectangleSprite クラスです。"},
    {L"TextSprite", L"　TextSprite クラスです。"},
    {L"ButtonSprite", L"　ButtonSprite クラスです。"},
    {L"MessageSprite", L"　MessageSprite クラスです。"},
    {L"MovieSprite", L"　MovieSprite クラスです。"},
    {L"RenderableSprite", L"　RenderableSprite クラスです。"},
    {L"TextureLibrary", L"　TextureLibrary クラスです。"},
    {L"SurfaceAttribute", L"　SurfaceAttribute クラスです。"},
    {L"Material", L"　Material クラスです。"},
    {L"MaterialLibrary", L"　MaterialLibrary クラスです。"},
    {L"RenderBuffer", L"　RenderBuffer クラスです。"},
    {L"VertexVariantBuffer", L"　VertexVariantBuffer クラスです。"},
    {L"VertexBuffer", L"　VertexBuffer クラスです。"},
    {L"ModelBuffer", L"　ModelBuffer クラスです。"},
    {L"CustomShader", L"　CustomShader クラスです。"},
    {L"RenderDevice", L"　RenderDevice クラスです。"},
    {L"RenderContext", L"　RenderContext クラスです。"},
};

}  // namespace

void CMVirtualMachine::AttachDocumentation() {
  for (const ClassDocumentation &row : kDocumentation) {
    // Classes of groups the mask left out find nothing.
    if (CMClass *cls = FindClass(row.name)) cls->AddDocumentation(row.text);
  }
}

}  // namespace Calmeth
