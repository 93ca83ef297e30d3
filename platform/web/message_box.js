// The message box's browser side (platform/web/message_box.cpp): a modal dialog in the page, over
// the canvas, with the caption as its title, the text in lines and OK or Yes/No buttons. Tab,
// Shift+Tab and the arrow keys move the focus between the buttons, Return or space answer with the
// focused button (the first, OK or Yes, has it at first), Escape answers No (OK in an OK box), and
// clicks answer with their button. While it is open the game's keys go to it. It is opened and
// closed on the page's thread, whichever thread asks.
var LibraryWebMessageBox = {
  $WebMessageBox: {
    dialog: null,
    // The answers are MessageBoxAnswer's: OK 1, Yes 6, No 7.
    answer: function(value) {
      WebMessageBox.close();
      _web_message_box_answered(value);
    },

    close: function() {
      var dialog = WebMessageBox.dialog;
      if (!dialog) return;
      WebMessageBox.dialog = null;
      Module['messageBoxOpen'] = false;
      dialog.remove();
      if (Module['focusKeys']) Module['focusKeys']();
    },

    build: function(text, caption, yesNo) {
      var dialog = document.createElement('div');
      dialog.id = 'message-box';
      dialog.setAttribute('role', 'alertdialog');
      dialog.setAttribute('aria-modal', 'true');
      // Named by its caption and described by its text: a screen reader reads both as the box
      // opens (the page's log does not have them).
      dialog.setAttribute('aria-labelledby', 'message-box-caption');
      dialog.setAttribute('aria-describedby', 'message-box-text');
      dialog.style.cssText =
          'position:fixed;inset:0;display:flex;align-items:center;justify-content:center;' +
          'background:rgba(0,0,0,0.35);z-index:10;';
      var box = document.createElement('div');
      box.style.cssText = 'background:#d8d8d8;color:#000;font:16px monospace;min-width:220px;' +
                          'max-width:90vw;border:1px solid #000;box-shadow:4px 4px 0 #000;';
      var title = document.createElement('div');
      title.className = 'caption';
      title.id = 'message-box-caption';
      title.textContent = caption;
      title.style.cssText = 'background:#000080;color:#fff;padding:4px 8px;';
      var lines = document.createElement('div');
      lines.className = 'text';
      lines.id = 'message-box-text';
      lines.style.cssText = 'padding:16px;white-space:pre;';
      lines.textContent = text;
      var row = document.createElement('div');
      row.style.cssText = 'display:flex;justify-content:center;gap:12px;padding:0 16px 16px;';
      var buttons = yesNo ? [['Yes', 6], ['No', 7]] : [['OK', 1]];
      buttons.forEach(function(b) {
        var button = document.createElement('button');
        button.textContent = b[0];
        button.style.cssText = 'min-width:80px;min-height:26px;font:inherit;';
        button.addEventListener('click', function(e) {
          e.preventDefault();
          WebMessageBox.answer(b[1]);
        });
        row.appendChild(button);
      });
      box.append(title, lines, row);
      dialog.appendChild(box);
      dialog.addEventListener('keydown', function(e) {
        WebMessageBox.onKey(e, yesNo);
      });
      return dialog;
    },

    onKey: function(e, yesNo) {
      var buttons = Array.from(WebMessageBox.dialog.querySelectorAll('button'));
      var focused = Math.max(0, buttons.indexOf(document.activeElement));
      var move = 0;
      if (e.key == 'Tab') move = e.shiftKey ? -1 : 1;
      else if (e.key == 'ArrowLeft' || e.key == 'ArrowUp') move = -1;
      else if (e.key == 'ArrowRight' || e.key == 'ArrowDown') move = 1;
      e.preventDefault();
      e.stopPropagation();
      if (move) {
        buttons[(focused + move + buttons.length) % buttons.length].focus();
      } else if (e.key == 'Enter' || e.key == ' ') {
        if (!e.repeat) buttons[focused].click();
      } else if (e.key == 'Escape') {
        WebMessageBox.answer(yesNo ? 7 : 1);
      }
    },
  },

  web_message_box_open__proxy: 'async',
  web_message_box_open__sig: 'viii',
  web_message_box_open: function(text, caption, yesNo) {
    WebMessageBox.close();
    if (Module['releaseKeys']) Module['releaseKeys']();
    Module['messageBoxOpen'] = true;
    var dialog = WebMessageBox.build(UTF8ToString(text), UTF8ToString(caption), yesNo != 0);
    WebMessageBox.dialog = dialog;
    document.body.appendChild(dialog);
    dialog.querySelector('button').focus({preventScroll: true});
  },

  web_message_box_close__proxy: 'async',
  web_message_box_close__sig: 'v',
  web_message_box_close: function() {
    WebMessageBox.close();
  },
};

autoAddDeps(LibraryWebMessageBox, '$WebMessageBox');
mergeInto(LibraryManager.library, LibraryWebMessageBox);
