// The GL stack's own share of the first picture: a window made as the game's window is made (the
// toolkit, a double-buffered RGBA context with a depth buffer), with nothing to show but one
// colour. game_bench launches it beside the game and reads the time until the colour shows: what
// loading the software GL and making its context cost, which no change of the game can take away.
// - without an option the window has the frame's size from the start and is cleared;
// - with --draw the colour comes as the game's pictures come, one glDrawPixels of a whole
//   640x400 frame: then the figure also holds what the GL does the first time it draws pixels
//   (its shaders compiled, its buffers allocated and cleared);
// - with --as-game the window is also made as the game's must be: created at the game's creation
//   size, 1024x552, and resized to the frame's before its first picture, which the GL's buffers
//   take at a swap of the undrawn picture; then the one drawing.
#include <GL/freeglut.h>
#include <GL/glext.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 400;
constexpr int CREATION_WIDTH = 1024; // the game's window before it takes the frame's size
constexpr int CREATION_HEIGHT = 552;
constexpr uint32_t RED = 0xFFFF0000; // what game_bench waits for: a pure red no screen shows

enum ProbeMode { PROBE_CLEAR, PROBE_DRAW, PROBE_AS_GAME };
ProbeMode mode = PROBE_CLEAR;
bool resized = false; // --as-game: the window has the frame's size

void draw_frame() {
    static std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT, RED);
    glViewport(0, 0, WIDTH, HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, WIDTH, HEIGHT, 0, -1, 1);
    glRasterPos2f(0, 0);
    glPixelZoom(1, -1);
    glDrawPixels(WIDTH, HEIGHT, GL_BGRA, GL_UNSIGNED_BYTE, frame.data());
}

void draw() {
    switch (mode) {
    case PROBE_CLEAR:
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        break;
    case PROBE_DRAW: draw_frame(); break;
    case PROBE_AS_GAME:
        if (!resized) return;
        glutSwapBuffers(); // the buffers take the window's new size
        draw_frame();
        break;
    }
    glutSwapBuffers();
}

void reshape(int width, int height) {
    if (mode != PROBE_AS_GAME) return;
    if (width == WIDTH && height == HEIGHT) {
        resized = true;
        glutPostRedisplay();
    } else if (!resized) {
        glutReshapeWindow(WIDTH, HEIGHT);
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "0", 0); // as the game's window system prepares the software GL
    if (argc > 1 && strcmp(argv[1], "--draw") == 0) mode = PROBE_DRAW;
    if (argc > 1 && strcmp(argv[1], "--as-game") == 0) mode = PROBE_AS_GAME;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    if (mode == PROBE_AS_GAME)
        glutInitWindowSize(CREATION_WIDTH, CREATION_HEIGHT);
    else
        glutInitWindowSize(WIDTH, HEIGHT);
    glutInitWindowPosition(64, 64);
    glutCreateWindow("GL probe");
    glutDisplayFunc(draw);
    glutReshapeFunc(reshape);
    glutMainLoop();
    return 0;
}
