// The GL stack's own share of the first picture: a window made as the game's window is made (the
// toolkit, a double-buffered RGBA context with a depth buffer), but at the frame's size from the
// start and with nothing to draw but one colour. game_bench launches it beside the game and reads
// the time until the colour shows: what loading the software GL and making its context costs,
// which no change of the game can take away.
#include <GL/freeglut.h>
#include <cstdlib>

namespace {

// The colour game_bench waits for: a pure red no screen of the game shows.
constexpr GLfloat RED = 1.0f;

void draw() {
    glClearColor(RED, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}

} // namespace

int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "0", 0); // as the game's window system prepares the software GL
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(640, 400);
    glutInitWindowPosition(64, 64);
    glutCreateWindow("GL probe");
    glutDisplayFunc(draw);
    glutMainLoop();
    return 0;
}
