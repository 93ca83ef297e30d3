// The window system's browser side (platform/web/window_system.cpp): the page's canvas, its size
// and its pictures, and the page's key listeners. Everything here runs on the page's own thread.
//
// Keys. The page's keydown and keyup events are reported as the X11 layer reports key events
// (platform/linux/x11_keys.h), so that the keyboard's one translation serves them:
// - a character key: the byte of the character the layout gives (KeyboardEvent.key, with Shift,
//   Caps Lock and AltGr already applied), never with Ctrl or Alt, which the keyboard applies; with
//   Ctrl held a letter becomes its control code 1 to 26 (where the layout has no Latin letter on
//   the key, the letter of its place on the keyboard counts), Enter 10 and Backspace 127, and
//   every other key keeps its character; Tab is 9 reported without Ctrl; Delete is 127. A
//   character outside Latin-1 (dead keys, the euro sign) reports nothing;
// - a special key by the toolkit's number: F1 to F12, the cursor keys, Page Up and Down, Home,
//   End, Insert (the keypad's too, with Num Lock off), the left and right Shift, Ctrl and Alt keys
//   (a press and a release of their own; a held one repeats no press);
// - Pause, and Break (Pause with Ctrl held), to the pause handler, a release reported as its press;
// - nothing for every other key: the lock keys (their state is reported on its own), AltGr (a
//   level shift of the layout), the Windows and menu keys.
// A release reports what its press reported. A held key repeats as presses alone. Every key the
// game takes has its default action prevented, so that F5, Ctrl+R, Tab, Backspace, F11 and the
// like reach the game and not the browser. When the page loses the focus every held key is
// released: the browser never reports a release that happened elsewhere.
//
// The keys' one place on the page is a text field labelled "Command", which keeps the focus (a
// click anywhere on the page, the end of a message box give it back). The desktop's keys reach the
// game from its keydown and keyup events, with their modifiers, as above; what arrives as text
// alone (from assistive technology, an input method, or the on-screen keyboard, which a tap on the
// page opens) is handed to the game's typing as characters (web_window_typed), Enter and Backspace
// included, which types each as a desktop keyboard would, Shift and all. An input method's
// composition is typed once, when it ends, as the text it changed in the field.
//
// The field holds the command as the game's editor echoes it, so that assistive technology reads
// back what is being typed: letters and blanks in capitals, Backspace takes the last off, Enter
// empties it, and so does every new wait for the player. Outside a composition the field is
// rewritten to that command after every change; under one it is the input method's alone.
//
// The canvas is hidden from assistive technology; what the game says reaches it as text instead:
// at each wait for the player the lines the wait adds (the transcript's, display/transcript.h: the
// lines the game printed, whole, without drawings, the command once it is given) are appended to
// a log (role log, read politely), which keeps the last LOG_LINES. The countdown is left out of
// the log: the time left, which the game gives as its status, stands in a status of its own,
// which is not read out at every change.
var LibraryWebWindow = {
  $WebWindow: {
    canvas: null,
    field: null,
    log: null,
    timeLeft: null,
    LOG_LINES: 400,
    presenter: '2d',
    context: null,
    gl: null,
    width: 0,
    height: 0,
    pressed: {},
    pauseDown: false,
    pauseWasBreak: false,
    locks: 0,
    listening: false,
    shown: false,
    pictureWidth: 0,
    pictureHeight: 0,
    scale: 1,
    missed: false,
    command: '',            // the command as the game's editor echoes it
    composing: false,       // an input method composes in the field
    composedFrom: '',       // the field as the composition found it
    unknownOnEmpty: false,  // a key the browser does not name went down on the empty field

    special: {
      F1: 1, F2: 2, F3: 3, F4: 4, F5: 5, F6: 6, F7: 7, F8: 8, F9: 9, F10: 10, F11: 11, F12: 12,
      ArrowLeft: 100, ArrowUp: 101, ArrowRight: 102, ArrowDown: 103, PageUp: 104, PageDown: 105,
      Home: 106, End: 107, Insert: 108,
    },
    modifierCodes: {
      ShiftLeft: 112, ShiftRight: 113, ControlLeft: 114, ControlRight: 115, AltLeft: 116,
      AltRight: 117,
    },
    modifierKeys: {Shift: true, Control: true, Alt: true, Meta: true},
    // Keys whose character is a control code: the byte, and the byte with Ctrl held.
    controlKeys: {
      Backspace: [8, 127], Tab: [9, 9], Enter: [13, 10], Escape: [27, 27], Delete: [127, 127],
    },

    // The key an event reports: [kind, value, ctrl, shift], or null for none. Kinds are
    // WindowKeyKind's: 1 a character, 2 a special key.
    translate: function(e) {
      var ctrl = e.ctrlKey && !e.getModifierState('AltGraph');
      var shift = e.shiftKey;
      var modifier = WebWindow.modifierCodes[e.code];
      if (modifier && WebWindow.modifierKeys[e.key]) return [2, modifier, false, false];
      var special = WebWindow.special[e.key];
      if (special) return [2, special, ctrl, shift];
      var control = WebWindow.controlKeys[e.key];
      if (control) {
        var value = ctrl ? control[1] : control[0];
        return [1, value, value == 9 ? false : ctrl, shift];
      }
      var chars = Array.from(e.key);
      if (chars.length != 1) return null;
      var c = chars[0].codePointAt(0);
      if (ctrl) {
        var letter = /^[A-Za-z]$/.test(chars[0]) ? c : 0;
        if (!letter && /^Key[A-Z]$/.test(e.code)) letter = e.code.charCodeAt(3);
        if (letter) return [1, letter & 0x1F, true, shift];
      }
      if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return [1, c, ctrl, shift];
      return null;
    },

    isPause: function(e) {
      return e.code == 'Pause' || e.key == 'Pause' || e.key == 'Cancel';
    },

    // The modifier keys held and the lock keys' state, for the platform's key state.
    reportState: function(e) {
      if (e && (e.key == 'CapsLock' || e.key == 'NumLock'))
        WebWindow.locks = (e.getModifierState('CapsLock') ? 1 : 0) |
                          (e.getModifierState('NumLock') ? 2 : 0);
      var held = 0;
      for (var code in WebWindow.pressed) {
        var key = WebWindow.pressed[code];
        if (key[0] == 2 && key[1] >= 112 && key[1] <= 117) held |= 1 << (key[1] - 112);
      }
      _web_key_state(held, WebWindow.locks);
    },

    report: function(key, press) {
      _web_window_key(key[0], key[1], key[2] ? 1 : 0, key[3] ? 1 : 0, press ? 1 : 0);
    },

    // Keys go to the game unless the message box has them or the game has ended.
    takesKeys: function() {
      return WebWindow.listening && !Module['gameEnded'] && !Module['messageBoxOpen'];
    },

    onKeyDown: function(e) {
      if (!WebWindow.takesKeys() || e.isComposing) return;
      if (WebWindow.isPause(e)) {
        e.preventDefault();
        if (!WebWindow.pauseDown) WebWindow.pauseWasBreak = e.ctrlKey || e.key == 'Cancel';
        WebWindow.pauseDown = true;
        _web_window_pause_key(WebWindow.pauseWasBreak ? 1 : 0, 1);
        return;
      }
      var key = WebWindow.translate(e);
      if (!key) {
        if (e.keyCode == 229) WebWindow.unknownOnEmpty = WebWindow.field.value == '';
        WebWindow.reportState(e);
        return;
      }
      e.preventDefault();
      var held = WebWindow.pressed[e.code];
      WebWindow.pressed[e.code] = key;
      WebWindow.reportState(e);
      if (held && key[0] == 2 && key[1] >= 112 && key[1] <= 117) return;
      WebWindow.report(key, true);
      WebWindow.echo(WebWindow.editorCharacter(e, key));
      WebWindow.showCommand();
    },

    onKeyUp: function(e) {
      if (!WebWindow.takesKeys()) return;
      if (WebWindow.isPause(e)) {
        e.preventDefault();
        if (!WebWindow.pauseDown) return;
        WebWindow.pauseDown = false;
        _web_window_pause_key(WebWindow.pauseWasBreak ? 1 : 0, 0);
        return;
      }
      // An on-screen keyboard's Backspace on the empty field: the browser names no key (229) and
      // the field, having nothing to delete, reports no change.
      if (e.keyCode == 229 && WebWindow.unknownOnEmpty) {
        WebWindow.unknownOnEmpty = false;
        WebWindow.typeText('\b');
        return;
      }
      var key = WebWindow.pressed[e.code] || WebWindow.translate(e);
      delete WebWindow.pressed[e.code];
      WebWindow.reportState(e);
      if (!key) return;
      e.preventDefault();
      WebWindow.report(key, false);
    },

    // Every held key goes up: the page lost the focus, or the message box took the keys.
    releaseAll: function() {
      if (!WebWindow.listening || Module['gameEnded']) return;
      var pressed = WebWindow.pressed;
      WebWindow.pressed = {};
      WebWindow.reportState(null);
      for (var code in pressed) WebWindow.report(pressed[code], false);
      if (WebWindow.pauseDown) {
        WebWindow.pauseDown = false;
        _web_window_pause_key(WebWindow.pauseWasBreak ? 1 : 0, 0);
      }
    },

    // A character typed on the on-screen keyboard, handed to the game's typing, which presses
    // and releases its key with Shift where a keyboard needs it, as the same character typed on
    // a desktop keyboard arrives.
    type: function(character) {
      if (!WebWindow.takesKeys()) return;
      _web_window_typed(character);
    },

    // The character a key gives the command editor (key_hit's code): a character key's own, a
    // letter with Ctrl the letter, Backspace 8 and Enter 13; with Ctrl Backspace is Delete, with
    // Alt Enter is the full-screen switch, which the editor never sees. 0 for other keys.
    editorCharacter: function(e, key) {
      if (key[0] != 1) return 0;
      if (e.key == 'Backspace') return key[2] ? 0 : 8;
      if (e.key == 'Enter') return e.altKey ? 0 : 13;
      return key[2] && key[1] < 32 ? key[1] + 64 : key[1];
    },

    // The command after the character, as the editor echoes it: a letter or a blank added in
    // capitals, the last character taken off by Backspace, the command given (emptied) by Enter;
    // the editor takes no other character.
    echo: function(c) {
      if (c == 8) {
        WebWindow.command = WebWindow.command.slice(0, -1);
      } else if (c == 13) {
        WebWindow.command = '';
      } else if (/^[A-Za-z ]$/.test(String.fromCharCode(c))) {
        WebWindow.command += String.fromCharCode(c).toUpperCase();
      }
    },

    // Text that reaches the field alone, typed character by character, a line break as Enter.
    typeText: function(text) {
      if (!WebWindow.takesKeys()) return;
      Array.from(text).forEach(function(ch) {
        var c = ch.codePointAt(0) == 10 ? 13 : ch.codePointAt(0);
        WebWindow.type(c);
        WebWindow.echo(c);
      });
    },

    // The field went from `before` to `after`: the game types what a player would type to make the
    // same change at the end of the command, Backspace back to where they part, then the rest.
    typeChange: function(before, after) {
      var same = 0;
      while (same < before.length && same < after.length && before[same] == after[same]) ++same;
      WebWindow.typeText('\b'.repeat(before.length - same) + after.slice(same));
    },

    // The field shows the command, the caret at its end; under a composition it is left alone.
    showCommand: function() {
      var field = WebWindow.field;
      if (!field || WebWindow.composing) return;
      if (field.value != WebWindow.command) field.value = WebWindow.command;
      var end = field.value.length;
      if (field.selectionStart != end || field.selectionEnd != end)
        field.setSelectionRange(end, end);
    },

    // Text typed into the field (the on-screen keyboard's letters, Backspace, Enter, a paste):
    // typed into the game as the change it made to the command. While an input method composes,
    // its text waits for the composition's end.
    onFieldInput: function(e) {
      WebWindow.unknownOnEmpty = false;
      if (e.isComposing || WebWindow.composing) return;
      WebWindow.typeChange(WebWindow.command, WebWindow.field.value);
      WebWindow.showCommand();
    },

    onCompositionStart: function() {
      WebWindow.unknownOnEmpty = false;
      WebWindow.composing = true;
      WebWindow.composedFrom = WebWindow.field.value;
    },

    // The composition's text is typed now, once: what it changed in the field since it began.
    onCompositionEnd: function() {
      WebWindow.composing = false;
      WebWindow.typeChange(WebWindow.composedFrom, WebWindow.field.value);
      WebWindow.showCommand();
    },

    // A new wait for the player: the command starts empty, as the editor's does at a new prompt
    // (it drops the keys typed before it). The page learns of the wait from the game's text, which
    // the transcript hands over at every new wait, as its screen is presented, and never for the
    // keys typed into one prompt: no call of its own from the game is needed. The prompt's line is
    // no sign of one: the transcript leaves it out where the same line stood on the screen it wrote
    // before, as after a command that changed nothing.
    newWait: function() {
      WebWindow.command = '';
      WebWindow.showCommand();
    },

    // Out of sight, but not out of reach of assistive technology.
    UNSEEN: 'position:fixed;left:0;bottom:0;width:1px;height:1px;overflow:hidden;' +
            'clip-path:inset(50%);white-space:nowrap;border:0;padding:0;margin:0;',

    makeField: function() {
      var label = document.createElement('label');
      label.htmlFor = 'command';
      label.textContent = 'Command';
      label.style.cssText = WebWindow.UNSEEN;
      // A text area of one row, not an input: the on-screen keyboards insert Enter into it as a
      // line break, which an input drops.
      var field = document.createElement('textarea');
      field.id = 'command';
      field.rows = 1;
      field.setAttribute('aria-multiline', 'false');
      field.setAttribute('autocapitalize', 'off');
      field.setAttribute('autocomplete', 'off');
      field.setAttribute('autocorrect', 'off');
      field.setAttribute('spellcheck', 'false');
      field.setAttribute('enterkeyhint', 'send');
      field.style.cssText = 'position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;' +
                            'border:0;padding:0;margin:0;font-size:16px;resize:none;';
      document.body.appendChild(label);
      document.body.appendChild(field);
      field.addEventListener('input', WebWindow.onFieldInput);
      field.addEventListener('compositionstart', WebWindow.onCompositionStart);
      field.addEventListener('compositionend', WebWindow.onCompositionEnd);
      return field;
    },

    // An element for assistive technology alone, with its attributes, added to the page.
    makeUnseen: function(id, attributes) {
      var element = document.createElement('div');
      element.id = id;
      for (var name in attributes) element.setAttribute(name, attributes[name]);
      element.style.cssText = WebWindow.UNSEEN;
      document.body.appendChild(element);
      return element;
    },

    makeReading: function() {
      WebWindow.timeLeft = WebWindow.makeUnseen(
          'time-left', {'role': 'status', 'aria-live': 'off', 'aria-atomic': 'true'});
      WebWindow.log = WebWindow.makeUnseen(
          'game-text', {'role': 'log', 'aria-live': 'polite', 'aria-label': 'Game text'});
    },

    // The line without the countdown (the game gives the time left as its status): the minutes
    // right-aligned in columns 32 to 35, a colon in column 36, then the seconds as the game
    // prints a number ("05.25", or "0-.3" once the time is out); in a line of the row's words
    // alone, the word of that form. (Patterns stand in the functions: the library keeps no RegExp
    // values.)
    withoutCountdown: function(line) {
      if (line.length < 37 || line[35] != ':' || !/^ *-?[0-9]+$/.test(line.slice(31, 35))) {
        return line.split(' ').filter(function(word) {
          return !/^-?[0-9]+:0?-?[0-9.]+$/.test(word);
        }).join(' ');
      }
      var seconds = /^0?-?[0-9.]+/.exec(line.slice(36)) || ['0'];
      return line.slice(0, 31) + ' ' + line.slice(36 + seconds[0].length);
    },

    // A line as the log reads it: as the transcript gives it (the row's words), the countdown taken
    // out, no blanks at its ends; nothing for a line left empty or holding the prompt's ">" alone,
    // the command not yet typed.
    lineToRead: function(line) {
      line = WebWindow.withoutCountdown(line);
      var words = line.trim();
      return words == '>' ? '' : words;
    },

    // The lines a wait adds, read as above, to the log; blank lines (a cleared screen) are left
    // out. The wait begins a new command.
    read: function(text) {
      if (!WebWindow.log) WebWindow.makeReading();
      WebWindow.newWait();
      text.split('\n').forEach(function(line) {
        var words = WebWindow.lineToRead(line);
        if (words == '') return;
        var p = document.createElement('p');
        p.textContent = words;
        WebWindow.log.appendChild(p);
      });
      while (WebWindow.log.childNodes.length > WebWindow.LOG_LINES)
        WebWindow.log.removeChild(WebWindow.log.firstChild);
    },

    // The field keeps the focus: a click elsewhere on the page, or the end of a box, gives it back
    // (the message box's buttons and the notice's keep theirs while they are shown).
    focusField: function() {
      if (!WebWindow.field || Module['messageBoxOpen'] || Module['gameEnded']) return;
      if (document.activeElement != WebWindow.field)
        WebWindow.field.focus({preventScroll: true});
    },

    onFieldBlur: function() {
      setTimeout(function() {
        var active = document.activeElement;
        if (active && active.tagName == 'BUTTON') return;
        WebWindow.focusField();
      }, 0);
    },

    // A tap or a click on the page focuses the field (a tap opens the on-screen keyboard).
    onPointerDown: function(e) {
      if (e.target && e.target.closest && e.target.closest('button, #message-box')) return;
      WebWindow.showCommand();
      WebWindow.focusField();
      e.preventDefault();
    },

    // While the tab is hidden nothing is drawn (the game plays on): the first change after it
    // shows again draws the newest frame whole, as an exposed window does.
    onVisibilityChanged: function() {
      if (document.hidden) {
        WebWindow.releaseAll();
      } else if (WebWindow.missed) {
        WebWindow.missed = false;
        if (!Module['gameEnded']) _web_window_exposed();
      }
    },

    // Whether a picture is to be drawn now: not while the tab is hidden.
    drawing: function() {
      if (!document.hidden) return true;
      WebWindow.missed = true;
      return false;
    },

    // The page lays the canvas out (index.html): centred in the visible part of the page, at its
    // own size on whole device pixels where it fits, shrunk to the largest box of its shape where
    // it does not.
    layOut: function() {
      Module['layOut'](WebWindow.width, WebWindow.height);
    },

    onViewportChanged: function() {
      WebWindow.layOut();
      _web_window_screen_changed();
      WebWindow.watchDensity();
    },

    // A change of devicePixelRatio (zoom, another screen) fires no resize everywhere.
    watchDensity: function() {
      var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      query.addEventListener('change', WebWindow.onViewportChanged, {once: true});
    },

    makeGl: function() {
      var gl = WebWindow.canvas.getContext('webgl2', {
        alpha: false, antialias: false, depth: false, stencil: false,
        preserveDrawingBuffer: true, premultipliedAlpha: false,
      });
      if (!gl) return null;
      var vertex = '#version 300 es\nout vec2 at;\nvoid main() {\n' +
                   '  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n' +
                   '  at = p;\n  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);\n}\n';
      var fragment = '#version 300 es\nprecision mediump float;\nuniform sampler2D frame;\n' +
                     'in vec2 at;\nout vec4 colour;\n' +
                     'void main() { colour = vec4(texture(frame, at).bgr, 1.0); }\n';
      var program = gl.createProgram();
      [[gl.VERTEX_SHADER, vertex], [gl.FRAGMENT_SHADER, fragment]].forEach(function(s) {
        var shader = gl.createShader(s[0]);
        gl.shaderSource(shader, s[1]);
        gl.compileShader(shader);
        gl.attachShader(program, shader);
      });
      gl.linkProgram(program);
      gl.useProgram(program);
      gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      return gl;
    },
  },

  web_window_open__deps: ['web_window_resize'],
  web_window_open: function(title, width, height) {
    document.title = UTF8ToString(title);
    WebWindow.canvas = Module['canvas'] || document.getElementById('screen');
    WebWindow.presenter = Module['presenter'] == 'webgl' ? 'webgl' : '2d';
    if (WebWindow.presenter == 'webgl') WebWindow.gl = WebWindow.makeGl();
    // The 2D canvas is desynchronized: its changes reach the screen without a frame of the page's
    // own, which at the prompt's 30 frames a second takes the browser's compositing about a third
    // less of the processor (web_bench).
    if (!WebWindow.gl) {
      WebWindow.presenter = '2d';
      WebWindow.context = WebWindow.canvas.getContext('2d', {alpha: false, desynchronized: true});
    }
    Module['presenter'] = WebWindow.presenter;
    _web_window_resize(width, height);
  },

  web_window_listen: function() {
    WebWindow.field = WebWindow.makeField();
    if (!WebWindow.log) WebWindow.makeReading();
    window.addEventListener('keydown', WebWindow.onKeyDown, true);
    window.addEventListener('keyup', WebWindow.onKeyUp, true);
    window.addEventListener('blur', WebWindow.releaseAll);
    document.addEventListener('visibilitychange', WebWindow.onVisibilityChanged);
    window.addEventListener('resize', WebWindow.onViewportChanged);
    if (window.visualViewport)
      window.visualViewport.addEventListener('resize', WebWindow.onViewportChanged);
    WebWindow.watchDensity();
    document.addEventListener('pointerdown', WebWindow.onPointerDown);
    WebWindow.field.addEventListener('blur', WebWindow.onFieldBlur);
    Module['releaseKeys'] = WebWindow.releaseAll;
    Module['focusKeys'] = WebWindow.focusField;
    WebWindow.listening = true;
    WebWindow.focusField();
  },

  web_window_resize: function(width, height) {
    WebWindow.width = width;
    WebWindow.height = height;
    WebWindow.layOut();
    setTimeout(function() {
      if (!Module['gameEnded']) _web_window_reshaped(width, height);
    }, 0);
  },

  web_window_viewport_width: function() {
    return Math.floor(document.documentElement.clientWidth * (window.devicePixelRatio || 1));
  },

  web_window_viewport_height: function() {
    return Math.floor(document.documentElement.clientHeight * (window.devicePixelRatio || 1));
  },

  web_window_best_scale: function(frameWidth, frameHeight) {
    return Module['bestScale'](frameWidth, frameHeight);
  },

  // The canvas's picture is the frame at the scale, width by height pixels. The 2D canvas takes each
  // changed rectangle enlarged, pixel by pixel; WebGL draws the frame's texture over the whole
  // canvas, unfiltered.
  web_window_begin_drawing: function(width, height, scale) {
    var frameWidth = Math.floor(width / scale), frameHeight = Math.floor(height / scale);
    var canvas = WebWindow.canvas;
    if (canvas.width == width && canvas.height == height && WebWindow.pictureWidth == frameWidth &&
        WebWindow.pictureHeight == frameHeight)
      return;
    WebWindow.pictureWidth = frameWidth;
    WebWindow.pictureHeight = frameHeight;
    WebWindow.scale = scale;
    canvas.width = width;
    canvas.height = height;
    canvas.dataset.scale = scale;
    var gl = WebWindow.gl;
    if (gl) {
      gl.viewport(0, 0, width, height);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, frameWidth, frameHeight, 0, gl.RGBA,
                    gl.UNSIGNED_BYTE, null);
      return;
    }
  },

  // The frame's pixels are 0xAARRGGBB in memory order B, G, R, A: the 2D canvas takes them with R
  // and B swapped, the texture as they are (its shader swaps them).
  web_window_draw_rect: function(pixels, frameWidth, frameHeight, left, top, width, height) {
    if (!WebWindow.drawing()) return;
    var gl = WebWindow.gl;
    if (gl) {
      gl.pixelStorei(gl.UNPACK_ROW_LENGTH, frameWidth);
      gl.texSubImage2D(gl.TEXTURE_2D, 0, left, top, width, height, gl.RGBA, gl.UNSIGNED_BYTE,
                       HEAPU8, pixels + (top * frameWidth + left) * 4);
      return;
    }
    // Each frame pixel becomes n by n canvas pixels, put straight into the canvas: drawing from a
    // second canvas would make the browser copy that one whole at every change.
    var n = WebWindow.scale, outWidth = width * n;
    var image = WebWindow.context.createImageData(outWidth, height * n);
    var out = new Uint32Array(image.data.buffer);
    var o = 0;
    for (var y = 0; y < height; ++y) {
      var s = (pixels >> 2) + (top + y) * frameWidth + left;
      var rowStart = o;
      for (var x = 0; x < width; ++x) {
        var v = HEAPU32[s + x];
        v = (v & 0x0000FF00) | ((v >>> 16) & 0xFF) | ((v & 0xFF) << 16) | 0xFF000000;
        for (var i = 0; i < n; ++i) out[o++] = v;
      }
      for (var r = 1; r < n; ++r, o += outWidth) out.copyWithin(o, rowStart, rowStart + outWidth);
    }
    WebWindow.context.putImageData(image, left * n, top * n);
  },

  // The 2D canvas shows what was put into it; WebGL draws the texture, which holds the whole
  // picture, as one quad.
  // The first picture is marked for the page's timing (performance.mark), which web_bench reads.
  web_window_read: function(text, size) {
    WebWindow.read(UTF8ToString(text, size));
  },

  // The game's status, shown quietly.
  web_window_status: function(text, size) {
    if (!WebWindow.log) WebWindow.makeReading();
    WebWindow.timeLeft.textContent = UTF8ToString(text, size);
  },

  web_window_show: function() {
    if (!WebWindow.drawing()) return;
    var gl = WebWindow.gl;
    if (gl) gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    if (!WebWindow.shown) {
      WebWindow.shown = true;
      performance.mark('first-picture');
    }
  },
};

autoAddDeps(LibraryWebWindow, '$WebWindow');
mergeInto(LibraryManager.library, LibraryWebWindow);
