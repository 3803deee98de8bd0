/* Fuzz builds compile stb_image and stb_image_write from their headers, so that the decoders
 * that read game pictures are instrumented and checked by the sanitizers like our own code
 * (Debian's prebuilt archive is neither). Other builds link that archive instead. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
