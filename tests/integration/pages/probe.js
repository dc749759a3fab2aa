// Calls page commands through the bridge, shows what each answered and reports it home.
const CALLS = [
  ["file_export_supported", {}],
  ["File_Export_Supported", {}],
  ["plugin:app|version", {}],
  ["plugin:process|exit", { code: 0 }],
  ["plugin:log|log", { level: 3, message: "probe" }],
  ["drag_file_export", { url: 42, name: "file.bin" }],
  ["drag_file_export", {}],
];

async function callAll(api) {
  const results = [];
  for (const [command, args] of CALLS) {
    try {
      results.push([command, true, await api.invoke(command, args)]);
    } catch (error) {
      results.push([command, false, typeof error === "string" ? error : String(error)]);
    }
  }
  return results;
}

function show(title, results) {
  const heading = document.createElement("h2");
  heading.textContent = title;
  const table = document.createElement("table");
  for (const [command, ok, value] of results) {
    const row = table.insertRow();
    row.className = ok ? "allowed" : "refused";
    for (const text of [command, ok ? "answered" : "refused", JSON.stringify(value)]) {
      row.insertCell().textContent = text;
    }
  }
  document.body.append(heading, table);
}

async function report(body) {
  await fetch("/report", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
}

// Probes, reports, then waits for the test (when `gate` is given) and goes on to `next`.
async function probe({ gate, next } = {}) {
  const api = window.__BRIX__;
  const results = api ? await callAll(api) : [];
  show(location.href, results);
  await report({ page: location.href, api: typeof api, results });
  if (gate) {
    await fetch("/wait/" + gate, { cache: "no-store" });
  }
  if (next) {
    location.href = next;
  }
}
