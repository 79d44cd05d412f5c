// The demo error page: shows the message, the error text and the link text
// that Quillora puts into the address. The message may hold "<br>" line
// breaks; everything else is shown as text, never as markup.
(function () {
  'use strict';
  const query = new URLSearchParams(location.search);

  function showLines(element, text) {
    text.split('<br>').forEach((line, index) => {
      if (index > 0) element.appendChild(document.createElement('br'));
      element.appendChild(document.createTextNode(line.trim()));
    });
  }

  showLines(document.getElementById('message'), query.get('message') || '');
  document.getElementById('code').textContent = query.get('errorCode') || '';
  const link = document.getElementById('link');
  link.textContent = query.get('linkMessage') || '';
  link.hidden = !query.get('linkMessage');
})();
