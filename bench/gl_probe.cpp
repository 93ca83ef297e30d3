// The GL stack's own share of the first picture: a window made as the game's window is made (the
// toolkit, a double-buffered RGBA context with a depth buffer), but at the frame's size from the
// start and with nothing to show but one colour. game_bench launches it beside the game and reads
// the time until the colour shows: what loading the software GL and making its context cost,
// which no change of the game can take away. With --draw the colour comes as the game's pictures
// come, one glDrawPixels of a whole 640x400 frame: then the figure also holds what the GL does the
// first time it draws pixels (its shaders compiled, its buffers allocated and cleared).
#include <GL/freeglut.h>
#include <GL/glext.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 400;
constexpr uint32_t RED = 0xFFFF0000; // what game_bench waits for: a pure red no screen shows

bool draw_pixels = false;

void draw() {
    if (draw_pixels) {
        static std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT, RED);
        glViewport(0, 0, WIDTH, HEIGHT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, WIDTH, HEIGHT, 0, -1, 1);
        glRasterPos2f(0, 0);
        glPixelZoom(1, -1);
        glDrawPixels(WIDTH, HEIGHT, GL_BGRA, GL_UNSIGNED_BYTE, frame.data());
    } else {
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glutSwapBuffers();
}

} // namespace

int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "0", 0); // as the game's window system prepares the software GL
    draw_pixels = argc > 1 && strcmp(argv[1], "--draw") == 0;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(WIDTH, HEIGHT);
    glutInitWindowPosition(64, 64);
    glutCreateWindow("GL probe");
    glutDisplayFunc(draw);
    glutMainLoop();
    return 0;
}
