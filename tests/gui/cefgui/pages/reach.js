window.ownScript = "ok";
