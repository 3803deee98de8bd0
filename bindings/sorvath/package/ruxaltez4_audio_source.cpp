// The audio classes of the engine package: what their natives read, in that order.
#include "bindings/sorvath/package/engine_package_directory.h"

namespace Sorvath {

// Returns a string literal, so the text lives as long as the program and the caller must not free
// it. The declarations are one side of a contract with the natives: in the texture library's table
// a native is registered under namespace, class and method name joined by underscores, so a
// method's spelling here, getAudioOptinalInfo included, can't change on one side alone.
const char *AudioPackageSource() {
  // The open mode sits in the low eight bits of flags: 0x103 & modeOpenMask is 3,
  // modeOpenDynamicOnMemory, and the default 0 is modeOpenAuto. Line numbers below lineUserFirst
  // have fixed names, which leaves 7 to 31 free under a lineCount of 32. Volumes travel as an
  // untyped pointer with a channel count, so the caller has to provide a buffer that really holds
  // that many values; the script's type system can't check it. AudioInputStream is declared before
  // AudioPlayer, whose methods return and accept it.
  return R"svs(
namespace RuxalTez4 {
  class MediaOptionalInfo {
    public long flags; public long loopStart; public long loopEnd;
    public String title; public String player; public String composer; public String arranger;
  }
  class AudioInputStream extends NativeObject {
    struct PCMFormat { uint format; uint frequency; uint channels; uint bitsPerSample; }
    public native void* getAudioFormat();
    public native MediaOptionalInfo getAudioOptinalInfo();
    public native long getAudioLength();
    public native long readAudio(void* buf, long nSamples);
    public native boolean seekAudio(long nSamples);
  }
  class AudioPlayer extends NativeObject {
    public static const long lineTotal = 0;
    public static const long lineTotal2nd = 1;
    public static const long lineComposition = 2;
    public static const long lineSystem = 3;
    public static const long lineMusic = 4;
    public static const long lineSound = 5;
    public static const long lineVoice = 6;
    public static const long lineUserFirst = 7;
    public static const long lineCount = 32;
    public static const long modeOpenAuto = 0;
    public static const long modeOpenStatic = 1;
    public static const long modeOpenAutoStatic = 2;
    public static const long modeOpenDynamicOnMemory = 3;
    public static const long modeOpenDynamicRead = 4;
    public static const long modeOpenMask = 255;
    public static native double getLineVolume(long line);
    public static native void setLineVolume(long line, double volume);
    public native AudioPlayer();
    public native boolean open(String path, long flags = 0);
    public native boolean create(File file, long flags = 0);
    public native AudioPlayer clonePlayer();
    public native boolean close();
    public native boolean play(long flags = 0);
    public native boolean stop();
    public native boolean setLoop(boolean loop, long start = -1, long end = -1);
    public native boolean pause();
    public native boolean restart();
    public native boolean getVolume(void* volumes, long channels);
    public native boolean setVolume(void* volumes, long channels);
    public native boolean isPlaying();
    public native boolean isPaused();
    public native long getSampleFrequency();
    public native long getTotalLength();
    public native long getPosition();
    public native void seekPosition(long position);
    public native AudioInputStream getAudioStream();
    public native void releaseAudioStream(AudioInputStream stream);
    public native long getVolumeLineMask();
    public native void clearAllVolumeLines();
    public native void setVolumeLineMask(long mask);
    public native void setVolumeLine(long line);
    public native void resetVolumeLine(long line);
    public native void beginFadeVolume(void* volumes, long channels, long msec);
    public native boolean isVolumeFading();
    public native void cancelFadeVolume();
    public native void flushFadeVolume();
  }
}
)svs";
}

}  // namespace Sorvath
