// Opened from a folder (a file:// address), browsers refuse the page's modules: say so
// and what to do, rather than show a page whose buttons do nothing. A classic script,
// because it has to run where the modules do not. The single-file page carries its
// modules inline and runs from a folder; it marks itself with data-single-file.
if (location.protocol === "file:" && !document.documentElement.hasAttribute("data-single-file")) {
  document.addEventListener("DOMContentLoaded", () => {
    const message = document.createElement("div");
    message.className = "problem from-folder";
    message.setAttribute("role", "alert");
    message.innerHTML =
        "<p><strong>This page was opened from a folder, where browsers do not run its " +
        "program.</strong></p>" +
        "<p>Open <code>kelvane.html</code> instead (the page as one file, made by " +
        "<code>./scripts/web.sh --single-file</code>; it runs from a folder or a USB stick), " +
        "or serve this folder: <code>./scripts/web.sh</code>, or " +
        "<code>python3 -m http.server</code> in the folder, then open the address it prints.</p>";
    document.body.prepend(message);
    for (const control of document.querySelectorAll("button, input, select")) {
      control.disabled = true;
    }
  });
}
